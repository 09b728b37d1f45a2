// The desktop shell over GTK 3 and WebKitGTK 4.1: windows, the app scheme
// serving the embedded files and the command channel, events to pages,
// process exit and restart, and automation for tests.
#pragma once
#include <memory>

#include "host/shell.hpp"

namespace orvane::host {

std::unique_ptr<run::ShellBuilder> make_gtk_shell(int argc, char** argv);

}  // namespace orvane::host
