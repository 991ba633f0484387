/*
 * Keeps one last link error per thread, kNone until that thread sets one.
 */
#include "phone/last_error.h"

namespace phonaria {
namespace {
thread_local LinkError t_last_error = LinkError::kNone;
}  // namespace

LinkError GetLastLinkError() { return t_last_error; }
void SetLastLinkError(LinkError error) { t_last_error = error; }

}  // namespace phonaria
