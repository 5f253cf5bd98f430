// Out-of-line members anchor the content classes' virtual tables and type info in the runtime
// library, so dynamic_cast works on content that extension libraries made.
#include "gnrx/CTString.h"
#include "gnrx/Material.h"
#include "gnrx/Table.h"

namespace gnrx {

CTString::CTString() = default;
CTString::~CTString() = default;
Table::Table() = default;
Table::~Table() = default;
Material::Material() = default;
Material::~Material() = default;

} // namespace gnrx
