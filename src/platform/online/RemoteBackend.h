#pragma once
#include "platform/online/LocalBackend.h"
#include <string>
namespace online {
class RemoteBackend : public LocalBackend { public: RemoteBackend(Hub& h, const std::string&) : LocalBackend(h) {} };
}
