# Writes OUTPUT, a C++ file holding the text of INPUT as CloudDev::kDashboardPage, so the
# executable serves the dashboard page from wherever it is installed.
file(READ "${INPUT}" page)
string(FIND "${page}" ")dashboard_page\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} contains the raw-string delimiter )dashboard_page\"")
endif()
file(WRITE "${OUTPUT}" "// Generated from dashboard.html by EmbedPage.cmake; edit that file instead.
#include <string_view>

namespace CloudDev {
extern const std::string_view kDashboardPage;
const std::string_view kDashboardPage = R\"dashboard_page(${page})dashboard_page\";
}  // namespace CloudDev
")
