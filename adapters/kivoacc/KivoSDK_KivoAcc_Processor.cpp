/*
 * Runs a login that leaves the app's own code and comes back by URL. getUserInfo stores the
 * callbacks under a new request number and opens the page in the browser view. The outcome arrives
 * through processOpenURL, as the page's result, or through browserClosed, when the view ends
 * first. Both remove the waiting request with take() under the mutex, so whichever comes first
 * answers and the other finds nothing. Callbacks run outside the lock, so they may start another
 * login.
 */
#include "adapters/kivoacc/KivoSDK_KivoAcc_Processor.h"

#include <atomic>

#include "adapters/kivoacc/KivoSDK_KivoAcc_Cp.h"
#include "core/KivoSDK.h"
#include "core/config/KivoSDK_Cofing.h"
#include "core/routing/KivoSDK_MsgCommiter_Base.h"
#include "core/tools/KivoSDK_LoggerTool.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_Encrypt.h"
#include "core/tools/KivoSDK_Tool_SysInfo.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/ResetForTesting.h"

using kivo::Json;
using kivo::OptText;

namespace {

constexpr const char* kResultMarker = "kivoacc_login";
constexpr const char* kResultSeparator = "kivoacc_login=";

std::atomic<bool> g_initialised{false};
// Starting the client needs no instance, so the flag's reset cannot wait for one to be made.
KIVO_RESET_FOR_TESTING(kivo::ResetStage::Partner, [] { g_initialised = false; });

// A missing or empty entry gives an empty text, which initThirdSDK treats as not configured. The
// configuration is looked up again on each call.
std::string configText(const char* key) {
    const Json dic = KivoSDK_Cofing::ShareInstance().getValueForInfoPlistWithKey(KivoSDK_KivoAcc_Tag);
    auto value = KivoSDK_Cofing::getValueFromConfig(dic, key);
    return KivoSDK_Tool::isEmpty(value) ? std::string() : value->get<std::string>();
}

// A number as it is, a text by its leading digits; anything else 0.
int64_t integerValue(const std::optional<Json>& value) {
    if (!value) return 0;
    if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
    if (value->is_number_integer()) return value->get<int64_t>();
    if (value->is_number_unsigned()) return static_cast<int64_t>(value->get<uint64_t>());
    if (value->is_number_float()) return static_cast<int64_t>(value->get<double>());
    // Lets the page send web_code as "1" as well as 1.
    if (value->is_string()) return kivo::longLongValue(value->get_ref<const std::string&>());
    return 0;
}

// The reply object of the browser view this processor opened: its answer means that view was
// closed. A browser view opened by anyone else answers other reply objects.
class KivoAccBrowserCommiter : public KivoSDK_MsgCommiter_Base {
public:
    KivoAccBrowserCommiter(uint64_t request, OptText arg)
        : KivoSDK_MsgCommiter_Base(KivoSDK_KivoAcc_Processor::kBrowserCallbackId, std::string("webView"),
                                   std::string("browserShow"), std::move(arg)),
          request_(request) {}

    // The base answers first, then the processor is told. If the page's result has already taken
    // the request, browserClosed finds nothing and the requester gets no second answer.
    void commitCallbackMsg(const OptText& msg) override {
        KivoSDK_MsgCommiter_Base::commitCallbackMsg(msg);
        KivoSDK_KivoAcc_Processor::shareInstance().browserClosed(request_, msg);
    }
    // A failed browser request ends the login just as a closed view does, so it does not stay
    // waiting.
    void commitFail(int code, const OptText& failMsg) override {
        KivoSDK_MsgCommiter_Base::commitFail(code, failMsg);
        KivoSDK_KivoAcc_Processor::shareInstance().browserClosed(request_, failMsg);
    }

private:
    // Ties this view to one login: a late close of view 1 cannot end login 2.
    const uint64_t request_;
};

}  // namespace

KivoSDK_KivoAcc_Processor& KivoSDK_KivoAcc_Processor::shareInstance() {
    // Built on first use, and only once even when several threads ask together.
    static auto* instance =
        kivo::withResetForTesting(kivo::ResetStage::Partner, new KivoSDK_KivoAcc_Processor());
    return *instance;
}

bool KivoSDK_KivoAcc_Processor::isInitialised() {
    return g_initialised.load();
}

void KivoSDK_KivoAcc_Processor::resetForTesting() {
    // Declared before the lock, so the dropped callbacks and whatever they captured are destroyed
    // after the mutex is released.
    std::optional<Pending> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(pending_);
        lastRequest_ = 0;
    }
}

void KivoSDK_KivoAcc_Processor::initThirdSDK(const SucBlock&, const FailBlock& failBlock) {
    if (!configText("App_Id").empty() && !configText("App_Secret").empty() &&
        !configText(getKivoAccUrlType().c_str()).empty()) {
        // A later call with incomplete settings reports 40701 but does not clear the flag.
        g_initialised.store(true);
        return;
    }
    if (failBlock)
        failBlock(kCodeNoConfig, std::string("Kivo账号中心配置信息为空（App_id、App_Secret,KivoAcc_Url）"));
}

std::string KivoSDK_KivoAcc_Processor::getKivoAccWebUrl(const Json& args) {
    // The caller's keys go in first and the fixed ones overwrite them: arguments {"device_type":
    // "x", "lang": "en"} are sent with device_type "ios" and lang "en".
    Json data = KivoSDK_Tool::getMutDicWithDic(args);
    data["auth_code"] = configText("App_Id");
    data["secret"] = configText("App_Secret");
    data["device_id"] = KivoSDK_Tool_SysInfo::getUUID();
    data["package_name"] = KivoSDK_Tool_SysInfo::getBundleid().value_or("");
    data["device_type"] = "ios";
    return configText(getKivoAccUrlType().c_str()) +
           "?data=" + KivoSDK_Tool_Encrypt::Base64Encode(KivoSDK_Tool::getJsonStrWithDic(data));
}

bool KivoSDK_KivoAcc_Processor::isWaiting() const {
    std::lock_guard lock(mutex_);
    return pending_.has_value();
}

std::optional<KivoSDK_KivoAcc_Processor::Pending> KivoSDK_KivoAcc_Processor::take(
    std::optional<uint64_t> request) {
    std::lock_guard lock(mutex_);
    // Without a number any waiting request matches; with one, a request that has since been
    // replaced by a newer login is left alone.
    if (!pending_ || (request && pending_->request != *request)) return std::nullopt;
    std::optional<Pending> out = std::move(pending_);
    // Moving from an optional leaves it holding a value, so without the reset isWaiting() would
    // stay true and the request could be taken again.
    pending_.reset();
    return out;
}

void KivoSDK_KivoAcc_Processor::getUserInfo(const Json& args, SucBlock sucBlock, FailBlock failBlock) {
    if (!isInitialised()) {
        if (failBlock)
            failBlock(kCodeNotInitialised, std::string("Kivo账号中心初始化失败，可能是配置信息为空"));
        return;
    }
    uint64_t request;
    {
        std::lock_guard lock(mutex_);
        request = ++lastRequest_;
        // Stored before the view opens, so that an answer arriving during receiveEngineMsg already
        // finds its request.
        pending_ = Pending{request, std::move(sucBlock), std::move(failBlock)};
    }
    const std::string url = getKivoAccWebUrl(args);
    // The query carries the app's secret.
    KivoSDK_LoggerTool::logWithFormat("【KivoSDK_KivoAcc】打开账号中心：" + kivo::withoutQuery(url));
    const std::string msg = KivoSDK_Tool::getJsonStrWithDic(Json{{"url", url}});
    KivoSDK::ShareInstance().receiveEngineMsg(std::string("webView"), std::string("browserShow"), msg,
                                              std::make_shared<KivoAccBrowserCommiter>(request, msg));
}

void KivoSDK_KivoAcc_Processor::processOpenURL(const kivo::Notification& notification) {
    auto url = notification.text("url");
    if (!url) return;
    // Decoded before the search, so a separator or JSON that was percent-encoded in the address is
    // still recognised.
    auto decoded = kivo::percentDecoded(*url);
    if (!decoded || decoded->find(kResultMarker) == std::string::npos) return;
    const size_t start = decoded->find(kResultSeparator);
    if (start == std::string::npos) return;
    const size_t from = start + std::char_traits<char>::length(kResultSeparator);
    const size_t next = decoded->find(kResultSeparator, from);
    dealKivoAccUserInfo(decoded->substr(from, next == std::string::npos ? std::string::npos : next - from));
}

void KivoSDK_KivoAcc_Processor::dealKivoAccUserInfo(const std::string& result) {
    // Taken before the view is closed below: closing it can make its reply object call
    // browserClosed, which would otherwise answer this login with 40703.
    auto pending = take(std::nullopt);
    if (!pending) return;
    auto parsed = KivoSDK_Tool::getJsonWithStr(result);
    std::optional<Json> user;
    int64_t webCode = 0;
    // A result that is not a JSON object leaves webCode at 0 and so ends as 40704.
    if (parsed && parsed->is_object()) {
        user = KivoSDK_Tool::getValueFromDicWithDic(KivoSDK_Tool::getValueFromDicWithDic(*parsed, "data"),
                                                    "result");
        webCode = integerValue(KivoSDK_Tool::getValueFromDicWithDic(*parsed, "web_code"));
    }
    KivoSDK::ShareInstance().receiveEngineMsg(std::string("webView"), std::string("closeBrowser"),
                                              std::string("{}"),
                                              std::make_shared<KivoSDK_MsgCommiter_Base>());
    if (webCode == 1) {
        // Only the inner object is answered: {"web_code": 1, "data": {"result": {"id": 7}}} gives
        // {"id":7}.
        if (pending->sucBlock) pending->sucBlock(KivoSDK_Tool::getJsonStrWithDic(user));
    } else if (pending->failBlock) {
        pending->failBlock(kCodeNotLoggedIn, "浏览器关闭，resson:" + result);
    }
}

void KivoSDK_KivoAcc_Processor::browserClosed(uint64_t request, const OptText& text) {
    auto pending = take(request);
    if (pending && pending->failBlock) pending->failBlock(kCodeBrowserClosed, text);
}
