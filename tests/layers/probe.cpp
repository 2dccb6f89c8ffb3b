// One include, compiled in the target a layer test names (see CMakeLists.txt): a header
// of a layer or module above the target must not be found; one below it must build.
#include SALON_PROBE_HEADER
