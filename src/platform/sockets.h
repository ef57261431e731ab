#pragma once

#include <memory>

#include "core/ports/sockets.h"

namespace quarnel::platform {

std::unique_ptr<Sockets> system_sockets();

}  // namespace quarnel::platform
