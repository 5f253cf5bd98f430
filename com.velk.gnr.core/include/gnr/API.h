/*
 * Only gathers other headers and adds no declarations of its own beyond two repeated class names,
 * so a change to a listed header recompiles whatever includes this one.
 */
#pragma once

// Everything a host program needs of the runtime, in one header.

#include "gnr/Annotation.h"
#include "gnr/Attributable.h"
#include "gnr/Cache.h"
#include "gnr/CacheObject.h"
#include "gnr/Callbacks.h"
#include "gnr/ContentType.h"
#include "gnr/DecoderInfo.h"
#include "gnr/EncoderInfo.h"
#include "gnr/Export.h"
#include "gnr/ExtensionQueries.h"
#include "gnr/Generate.h"
#include "gnr/Log.h"
#include "gnr/LogHandler.h"
#include "gnr/LogLevel.h"
#include "gnr/Object.h"
#include "gnr/OcclusionSet.h"
#include "gnr/ResolveMap.h"
#include "gnr/ResolveMapBuilder.h"
#include "gnr/RuleFileInfo.h"
#include "gnr/Runtime.h"
#include "gnr/Status.h"
#include "gnr/StringUtils.h"
#include "gnr/Textures.h"
#include "gnr/Version.h"

namespace gnr {

// Already defined at this point, since Generate.h includes AttributeMap.h; redeclaring a complete
// class is legal and changes nothing.
class AttributeMap;
class Cache;

} // namespace gnr
