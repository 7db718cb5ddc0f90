// property_listing.h — the engine's property table as aligned text for --list-properties.
//
//   PropertyListing()   a header line, then one line per property: name, kind, range,
//                       default and help, in the engine's own listing order; empty when
//                       the engine cannot list its properties
#pragma once

#include <string>

std::string PropertyListing();
