#pragma once

// Every record of the resource register.
#include "model/resources/resource_allocation_result.h"
#include "model/resources/resource_entry.h"
#include "model/resources/resource_host.h"
#include "model/resources/resource_namespace.h"
#include "model/resources/resource_port.h"
#include "model/resources/resource_port_plan.h"
#include "model/resources/resource_redis_database_plan.h"
#include "model/resources/resource_redis_database_usage.h"
#include "model/resources/resource_text.h"
#include "model/resources/resource_topology_position.h"
#include "model/resources/resource_type.h"
