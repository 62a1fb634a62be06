// How the data layer hands a user error to whoever shows it (the screens put it in ErrorBox).
#pragma once

#include <functional>
#include <string>

namespace scv::core {

using Report = std::function<void(const std::string& message)>;

}  // namespace scv::core
