// How the data layer hands a user error to whoever shows it (the screens put it in ErrorBox).
#pragma once

#include <functional>
#include <string>

namespace scv::core {

using Report = std::function<void(const std::string& message)>;
// The same from a reader that knows the line of its file where the problem lies (counted from 1): the
// command-line compiler names it, the screens show the message alone.
using LineReport = std::function<void(int line, const std::string& message)>;

}  // namespace scv::core
