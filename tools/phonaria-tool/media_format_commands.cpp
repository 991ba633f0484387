#include "tools/phonaria-tool/commands.h"

namespace phonaria::tool {

int RunMediaFormatCommand(const std::vector<std::string>&) { return kNotMine; }

}  // namespace phonaria::tool
