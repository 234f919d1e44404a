// The text format of the map set without any display, in three parts: the
// buffered writer (model/out_file.h), the integer reader
// (model/number_reader.h) and the page rules (model/map_pages.h).
#pragma once

#include "model/map_pages.h"
#include "model/number_reader.h"
#include "model/out_file.h"
