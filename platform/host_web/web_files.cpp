// The browser host's file system: the page's in-browser one, which starts with a file mode
// mask that takes every permission away (0777), so that a file made with "0666 & ~umask", as
// a new file's save does, could not be read back. The page is one user's: the usual 022.
#include <sys/stat.h>

namespace {
const mode_t page_mask = ::umask(022);
}  // namespace
