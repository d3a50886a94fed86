#pragma once

// Every record of the resource register.
#include "features/resources/domain/resource_allocation_result.h"
#include "features/resources/domain/resource_entry.h"
#include "features/resources/domain/resource_host.h"
#include "features/resources/domain/resource_namespace.h"
#include "features/resources/domain/resource_port.h"
#include "features/resources/domain/resource_port_plan.h"
#include "features/resources/domain/resource_redis_database_plan.h"
#include "features/resources/domain/resource_redis_database_usage.h"
#include "features/resources/domain/resource_text.h"
#include "features/resources/domain/resource_topology_position.h"
#include "features/resources/domain/resource_type.h"
