#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kivo::sandbox {

// The four services; a path is answered by the service its callers use.
enum class Service { Login, Pay, Tool, Trace };

// How a request's "sign" is made: login and pay share one kind.
enum class SignKind { LoginPay, Tool, Trace };

struct ApiPath {
    int index;
    std::string_view path;
    Service service;
};

// The 38 paths, by index.
const std::vector<ApiPath>& apiTable();
const ApiPath* findApi(std::string_view path);

// The kinds a signature on this path may have: the common heartbeat is probed by the login, pay and
// tool services alike, each signing with its own identity.
std::vector<SignKind> signKindsFor(const ApiPath& api);

// The success code of a service's replies.
int successCode(Service service);

std::string_view serviceName(Service service);

}  // namespace kivo::sandbox
