#include "browser/browser.h"

namespace vm {

void enterBrowser(Program&, Real) {}

}  // namespace vm
