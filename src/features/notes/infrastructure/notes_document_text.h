#pragma once

#include <QString>

#include "app/storage/json_value.h"

// Note file texts that the storage writes itself: a new empty note and the sample notes.
QString newNativeNoteDocumentText();
Json headingBlockJson(const QString& id, const QString& text);
Json paragraphBlockJson(const QString& id, const QString& text);
QString blocksDocumentText(const Json& blocks);
