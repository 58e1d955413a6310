// The backend's reply as the HTTP tool receives it: a body of any bytes under a 200 answer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzEnvironment.h"
#include "server/KivoSDK_PhpApi_HttpTool.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kivo::fuzz::environment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    kivo::HttpURLResponse response;
    response.url = "http://127.0.0.1:18080/api/user/login";
    response.statusCode = 200;
    KivoSDK_PhpApi_HttpTool::dealResponseInfo(
        body, response, std::nullopt,
        [](const KivoSDK_PhpApi_ReponsePtr& reponse) {
            // What the handlers read of a reply.
            (void)reponse->getServiceStatusMsg(std::string("【fuzz】"));
            (void)reponse->getServiceStatusMsg(std::nullopt);
        },
        [](const std::string&) {});
    (void)KivoSDK_PhpApi_Reponse::getKivoSDK_SeverTime();
    kivo::fuzz::drainMainQueue();
    return 0;
}
