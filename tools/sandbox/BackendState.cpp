#include "tools/sandbox/BackendState.h"

#include <algorithm>
#include <cctype>

#include "tools/sandbox/SignatureCheck.h"

namespace kivo::sandbox {
namespace {

// The backend's own refusal codes; every one is answered with its message and an empty result.
constexpr int kMissingParam = 20001;
constexpr int kCredentialRefused = 20002;
constexpr int kAccountTokenInvalid = 20003;
constexpr int kUserTokenInvalid = 20004;
constexpr int kSmsCodeWrong = 20005;
constexpr int kImageCodeWrong = 20006;
constexpr int kBoundToOther = 20007;
constexpr int kSameTypeBound = 20008;
constexpr int kNotBound = 20009;
constexpr int kLastAccount = 20010;
constexpr int kNoDeletion = 20011;
constexpr int kProductUnknown = 21001;
constexpr int kOrderUnknown = 21002;
constexpr int kReceiptRefused = 21003;
constexpr int kProductMismatch = 21004;

constexpr int64_t kSessionLife = 30 * 86400;
constexpr int64_t kDeletionGrace = 7 * 86400;
constexpr int64_t kCodeLife = 300;
constexpr size_t kTraceKept = 2000;

// A 1x1 PNG: the picture of an image code is not the point here, its key and code are.
constexpr const char* kCodeImage =
    "data:image/png;base64,"
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=";

// The parameters every signed request carries; what is left is what the caller sent.
const std::vector<std::string> kCommonFields = {"app_id", "ip",      "_client_type", "ext",     "timestamp",
                                                "adfrom", "adfrom2", "nation",       "op_time", "sign"};

Reply refuse(int code, std::string msg) {
    return Reply{code, std::move(msg), Json::object()};
}

Reply missing(const std::string& key) {
    return refuse(kMissingParam, "参数缺失:" + key);
}

std::string text(const Json& f, const std::string& key) {
    auto it = f.find(key);
    return it != f.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string firstText(const Json& f, const std::vector<std::string>& keys, std::string* usedKey = nullptr) {
    for (const std::string& key : keys) {
        std::string value = text(f, key);
        if (!value.empty()) {
            if (usedKey) *usedKey = key;
            return value;
        }
    }
    return "";
}

// A credential the partner would turn down; anything else the sandbox takes on trust.
bool refusedCredential(const std::string& credential) {
    return credential.rfind("invalid", 0) == 0;
}

Json callerParams(const Json& f) {
    Json out = Json::object();
    for (auto it = f.begin(); it != f.end(); ++it) {
        if (std::find(kCommonFields.begin(), kCommonFields.end(), it.key()) == kCommonFields.end()) {
            out[it.key()] = it.value();
        }
    }
    return out;
}

std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

int64_t periodSeconds(const Json& product) {
    std::string period = text(product, "period");
    if (period == "P1W") return 7 * 86400;
    if (period == "P1Y") return 365 * 86400;
    return 30 * 86400;
}

Json defaultProducts() {
    auto product = [](const char* id, const char* sku, const char* name, const char* price, int amount) {
        return Json{{"product_id", id}, {"pay_product_id", sku}, {"name", name},
                    {"price", price},   {"currency", "USD"},     {"amount", std::to_string(amount)}};
    };
    return Json::array({product("1", "com.palisk.demo.gems60", "60 Gems", "0.99", 60),
                        product("2", "com.palisk.demo.gems300", "300 Gems", "4.99", 300),
                        product("3", "com.palisk.demo.gems980", "980 Gems", "14.99", 980)});
}

Json defaultSubProducts() {
    auto product = [](const char* id, const char* sku, const char* name, const char* price,
                      const char* period) {
        return Json{{"product_id", id}, {"pay_product_id", sku}, {"name", name},
                    {"price", price},   {"currency", "USD"},     {"period", period}};
    };
    return Json::array({product("101", "com.palisk.demo.vip.weekly", "VIP Weekly", "1.99", "P1W"),
                        product("102", "com.palisk.demo.vip.monthly", "VIP Monthly", "4.99", "P1M")});
}

bool isListOfObjects(const Json& value) {
    if (!value.is_array()) return false;
    return std::all_of(value.begin(), value.end(), [](const Json& v) { return v.is_object(); });
}

}  // namespace

// How one provider's account login is checked: the credential that must be present (the first
// non-empty of its keys) and where the provider's own user id is read. Without a user id, the
// account is named after the credential, so the same credential always finds the same account.
struct BackendState::ProviderRule {
    int index;
    std::string provider;
    std::vector<std::string> credentialKeys;
    std::vector<std::string> identityKeys;
    std::vector<std::string> alsoRequired;
};

BackendState::BackendState() : rng_(std::random_device{}()) {
    products_ = defaultProducts();
    subProducts_ = defaultSubProducts();
}

Reply BackendState::handle(const ApiPath& api, const Json& f, const RequestInfo& info) {
    static const std::vector<ProviderRule> rules = {
        {10, "guest", {"imei"}, {"imei"}, {}},
        {11, "facebook", {"accessToken"}, {"userID"}, {}},
        {12, "gamecenter", {"signature"}, {"playerID"}, {"playerID", "publicKeyUrl", "salt"}},
        {13, "apple", {"identityToken"}, {"userID"}, {}},
        {14, "vk", {"access_token"}, {"user_id"}, {}},
        {15, "vk", {"id_token"}, {"user_id"}, {}},
        {16, "line", {"access_token"}, {"user_id"}, {}},
        {17, "twitter", {"access_token", "token"}, {"user_id"}, {}},
        {18, "qq", {"access_token"}, {"openid", "user_id"}, {}},
        {19, "wx", {"code", "access_token"}, {"openid", "unionid"}, {}},
        {20, "mobile", {}, {}, {}},
        {21, "kivoacc", {"token", "access_token"}, {"user_id", "uid"}, {}},
    };

    std::lock_guard lock(mutex_);
    expireDeletions(info.now);
    switch (api.index) {
        case 0:
        case 22:
            return heartbeat(api, info);
        case 1:
            return clientIp(info);
        case 2:
            return userLogin(f, info);
        case 3:
            return autoLogin(f, info);
        case 4:
            return verifyToken(f, info);
        case 5:
            return bind(f, info, true);
        case 6:
            return bind(f, info, false);
        case 7:
            return deleteUser(f, info);
        case 8:
            return cancelDelete(f, info);
        case 9:
            return serviceLogin(f, info);
        case 28:
            return productList(false);
        case 29:
            return productList(true);
        case 30:
            return createOrder(f, info, false);
        case 31:
            return verifyOrder(f, info, false);
        case 32:
            return createOrder(f, info, true);
        case 33:
            return verifyOrder(f, info, true);
        case 34:
            return verifyRestore(f);
        case 35:
            return translate(f);
        case 36:
            return sendSmsCode(f, info);
        case 37:
            return imageCode(info);
        default:
            break;
    }
    if (api.service == Service::Trace) return traceReport(api, f, info);
    for (const ProviderRule& rule : rules) {
        if (rule.index == api.index) return accountLogin(rule, f, info);
    }
    return refuse(404, "接口不存在");
}

Reply BackendState::heartbeat(const ApiPath& api, const RequestInfo&) const {
    return Reply{successCode(api.service), "success", Json::object()};
}

Reply BackendState::clientIp(const RequestInfo& info) const {
    return Reply{200, "success", {{"ip", info.remoteAddr}, {"city", "Singapore"}, {"region", "SG"}}};
}

Reply BackendState::translate(const Json& f) const {
    std::string source = firstText(f, {"text", "q"});
    if (source.empty()) return missing("text");
    std::string target = firstText(f, {"target", "to"});
    if (target.empty()) target = "en";
    return Reply{200,
                 "success",
                 {{"translated_text", "[" + target + "] " + source},
                  {"source", text(f, "source")},
                  {"target", target}}};
}

Reply BackendState::mobileIdentity(const Json& f, const RequestInfo& info, std::string* openId) {
    std::string phone = text(f, "mobile");
    if (phone.empty()) return missing("mobile");
    std::string code = text(f, "code");
    if (code.empty()) return missing("code");
    auto it = smsCodes_.find(phone);
    if (it == smsCodes_.end() || it->second.expires < info.now || it->second.code != code) {
        return refuse(kSmsCodeWrong, "验证码错误或已过期");
    }
    smsCodes_.erase(it);
    *openId = phone;
    return Reply{};
}

Reply BackendState::accountLogin(const ProviderRule& rule, const Json& f, const RequestInfo& info) {
    std::string openId;
    if (rule.provider == "mobile") {
        Reply check = mobileIdentity(f, info, &openId);
        if (check.code != 200) return check;
    } else {
        std::string credential = firstText(f, rule.credentialKeys);
        if (credential.empty()) return missing(rule.credentialKeys.front());
        for (const std::string& key : rule.alsoRequired) {
            if (text(f, key).empty()) return missing(key);
        }
        if (refusedCredential(credential)) return refuse(kCredentialRefused, "第三方账号校验失败");
        openId = firstText(f, rule.identityKeys);
        if (openId.empty()) openId = md5Hex(rule.provider + ":" + credential).substr(0, 16);
    }

    std::string key = rule.provider + ":" + openId;
    bool isNew = !accounts_.count(key);
    Account& account = accounts_[key];
    if (isNew) account = Account{rule.provider, openId, "", info.now};
    std::string token = randomHex(32);
    accountTokens_[token] = key;
    return Reply{200,
                 "success",
                 {{"account_token", token},
                  {"account_type", account.provider},
                  {"open_id", account.openId},
                  {"is_new", isNew ? 1 : 0},
                  {"bind_user_id", account.userId}}};
}

Json BackendState::bindData(const User& user, const std::string& type) const {
    if (type == "list") {
        Json list = Json::array();
        for (const std::string& key : user.accounts) {
            const Account& account = accounts_.at(key);
            list.push_back({{"account_type", account.provider},
                            {"open_id", account.openId},
                            {"bind_time", user.bindTimes.count(key) ? user.bindTimes.at(key) : 0}});
        }
        return list;
    }
    Json map = Json::object();
    for (const std::string& key : user.accounts) {
        const Account& account = accounts_.at(key);
        map[account.provider] = account.openId;
    }
    return map;
}

Json BackendState::userResult(const User& user, const std::string& token, bool isNew, const Json& f) const {
    return {{"user_id", user.userId},
            {"token", token},
            {"is_new", isNew ? 1 : 0},
            {"user",
             {{"user_id", user.userId},
              {"create_time", user.created},
              {"del_status", user.delStatus},
              {"del_time", user.delTime}}},
            {"bind_data", bindData(user, text(f, "bind_data_type"))}};
}

std::string BackendState::issueSession(const std::string& userId, int64_t now) {
    std::string token = randomHex(32);
    sessions_[token] = Session{userId, now + kSessionLife};
    return token;
}

BackendState::User* BackendState::sessionUser(const Json& f, const RequestInfo& info, Reply* reply) {
    std::string token = text(f, "token");
    if (token.empty()) {
        *reply = missing("token");
        return nullptr;
    }
    auto it = sessions_.find(token);
    if (it == sessions_.end() || it->second.expires < info.now || !users_.count(it->second.userId)) {
        *reply = refuse(kUserTokenInvalid, "用户token无效或已过期");
        return nullptr;
    }
    return &users_.at(it->second.userId);
}

Reply BackendState::userLogin(const Json& f, const RequestInfo& info) {
    std::string accountToken = text(f, "account_token");
    if (accountToken.empty()) return missing("account_token");
    auto it = accountTokens_.find(accountToken);
    if (it == accountTokens_.end() || !accounts_.count(it->second)) {
        return refuse(kAccountTokenInvalid, "账号token无效");
    }
    Account& account = accounts_.at(it->second);
    bool isNew = account.userId.empty() || !users_.count(account.userId);
    if (isNew) {
        User user;
        user.userId = std::to_string(nextUserId_++);
        user.created = info.now;
        user.accounts.push_back(it->second);
        user.bindTimes[it->second] = info.now;
        account.userId = user.userId;
        users_[user.userId] = user;
    }
    const User& user = users_.at(account.userId);
    return Reply{200, "success", userResult(user, issueSession(user.userId, info.now), isNew, f)};
}

Reply BackendState::autoLogin(const Json& f, const RequestInfo& info) {
    Reply reply;
    User* user = sessionUser(f, info, &reply);
    if (!user) return reply;
    std::string token = text(f, "token");
    sessions_[token].expires = info.now + kSessionLife;
    return Reply{200, "success", userResult(*user, token, false, f)};
}

Reply BackendState::verifyToken(const Json& f, const RequestInfo& info) {
    Reply reply;
    User* user = sessionUser(f, info, &reply);
    if (!user) return reply;
    std::string claimed = text(f, "user_id");
    if (!claimed.empty() && claimed != user->userId) return refuse(kUserTokenInvalid, "用户token与用户不符");
    return Reply{200, "success", {{"user_id", user->userId}, {"token_status", 1}}};
}

Reply BackendState::bind(const Json& f, const RequestInfo& info, bool doBind) {
    Reply reply;
    User* user = sessionUser(f, info, &reply);
    if (!user) return reply;
    std::string accountToken = text(f, "account_token");
    if (accountToken.empty()) return missing("account_token");
    auto it = accountTokens_.find(accountToken);
    if (it == accountTokens_.end() || !accounts_.count(it->second)) {
        return refuse(kAccountTokenInvalid, "账号token无效");
    }
    const std::string& key = it->second;
    Account& account = accounts_.at(key);
    auto bound = std::find(user->accounts.begin(), user->accounts.end(), key);
    if (doBind) {
        if (!account.userId.empty() && account.userId != user->userId && users_.count(account.userId)) {
            return refuse(kBoundToOther, "该账号已绑定其他用户");
        }
        if (bound == user->accounts.end()) {
            for (const std::string& other : user->accounts) {
                if (accounts_.at(other).provider == account.provider) {
                    return refuse(kSameTypeBound, "该用户已绑定同类型账号");
                }
            }
            user->accounts.push_back(key);
            user->bindTimes[key] = info.now;
            account.userId = user->userId;
        }
    } else {
        if (bound == user->accounts.end()) return refuse(kNotBound, "该账号未绑定此用户");
        if (user->accounts.size() == 1) return refuse(kLastAccount, "不能解绑唯一的账号");
        user->accounts.erase(bound);
        user->bindTimes.erase(key);
        account.userId.clear();
    }
    return Reply{200,
                 "success",
                 {{"user_id", user->userId}, {"bind_data", bindData(*user, text(f, "bind_data_type"))}}};
}

Reply BackendState::deleteUser(const Json& f, const RequestInfo& info) {
    Reply reply;
    User* user = sessionUser(f, info, &reply);
    if (!user) return reply;
    if (user->delStatus != 1) {
        user->delStatus = 1;
        user->delTime = info.now;
    }
    return Reply{200,
                 "success",
                 {{"user_id", user->userId},
                  {"del_status", 1},
                  {"del_time", user->delTime},
                  {"del_expire", user->delTime + kDeletionGrace}}};
}

Reply BackendState::cancelDelete(const Json& f, const RequestInfo& info) {
    Reply reply;
    User* user = sessionUser(f, info, &reply);
    if (!user) return reply;
    if (user->delStatus != 1) return refuse(kNoDeletion, "该用户未申请注销");
    user->delStatus = 0;
    user->delTime = 0;
    return Reply{200, "success", {{"user_id", user->userId}, {"del_status", 0}}};
}

Reply BackendState::serviceLogin(const Json& f, const RequestInfo& info) {
    std::string token = text(f, "token");
    if (token.empty()) return missing("token");
    // The forced login takes a live session token, or an account token as user/login does.
    if (sessions_.count(token)) {
        Reply reply;
        User* user = sessionUser(f, info, &reply);
        if (!user) return reply;
        return Reply{200, "success", userResult(*user, issueSession(user->userId, info.now), false, f)};
    }
    if (accountTokens_.count(token)) {
        Json asLogin = f;
        asLogin["account_token"] = token;
        return userLogin(asLogin, info);
    }
    return refuse(kUserTokenInvalid, "用户token无效或已过期");
}

Reply BackendState::sendSmsCode(const Json& f, const RequestInfo& info) {
    std::string phone = text(f, "mobile");
    if (phone.empty()) return missing("mobile");
    std::string imgCode = text(f, "img_code");
    if (!imgCode.empty()) {
        auto it = imageCodes_.find(text(f, "img_key"));
        if (it == imageCodes_.end() || it->second.expires < info.now || upper(imgCode) != it->second.code) {
            return refuse(kImageCodeWrong, "图片验证码错误或已过期");
        }
        imageCodes_.erase(it);
    }
    smsCodes_[phone] = Code{kSmsCode, info.now + kCodeLife};
    return Reply{200, "success", {{"mobile", phone}, {"expire", kCodeLife}}};
}

Reply BackendState::imageCode(const RequestInfo& info) {
    static const char* letters = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string code;
    for (int i = 0; i < 4; ++i) code += letters[rng_() % 32];
    std::string key = "ik" + randomHex(16);
    imageCodes_[key] = Code{code, info.now + kCodeLife};
    return Reply{200, "success", {{"img_key", key}, {"img", kCodeImage}, {"expire", kCodeLife}}};
}

Reply BackendState::productList(bool subscription) const {
    return Reply{200, "success", {{"product", subscription ? subProducts_ : products_}}};
}

const Json* BackendState::findProduct(const Json& f, bool subscription) const {
    const Json& list = subscription ? subProducts_ : products_;
    for (const char* key : {"pay_product_id", "sku_id", "product_id"}) {
        std::string wanted = text(f, key);
        if (wanted.empty()) continue;
        for (const Json& product : list) {
            for (const char* field : {"pay_product_id", "product_id"}) {
                if (product.contains(field) && product[field].is_string() && product[field] == wanted) {
                    return &product;
                }
            }
        }
    }
    return nullptr;
}

Reply BackendState::createOrder(const Json& f, const RequestInfo& info, bool subscription) {
    if (firstText(f, {"pay_product_id", "sku_id", "product_id"}).empty()) return missing("pay_product_id");
    const Json* product = findProduct(f, subscription);
    if (!product) return refuse(kProductUnknown, "商品不存在");
    Order order;
    order.orderId =
        (subscription ? "KS" : "KV") + std::to_string(info.now) + std::to_string(100000 + ++orderSeq_);
    order.subscription = subscription;
    order.product = *product;
    order.extension = text(f, "extension");
    order.created = info.now;
    order.params = callerParams(f);
    orders_[order.orderId] = order;

    std::string sku = text(*product, "pay_product_id");
    Json result = {{subscription ? "sub_id" : "order_id", order.orderId},
                   {subscription ? "pay_product_id" : "sku_id", sku},
                   {"extension", order.extension},
                   {"product_id", text(*product, "product_id")},
                   {"price", text(*product, "price")},
                   {"currency", text(*product, "currency")}};
    return Reply{200, "success", result};
}

Reply BackendState::verifyOrder(const Json& f, const RequestInfo& info, bool subscription) {
    std::string orderId = text(f, "order_id");
    if (orderId.empty()) return missing("order_id");
    auto it = orders_.find(orderId);
    if (it == orders_.end() || it->second.subscription != subscription)
        return refuse(kOrderUnknown, "订单不存在");
    Order& order = it->second;
    std::string receipt = text(f, "receiptData");
    if (receipt.empty()) return refuse(kReceiptRefused, "票据为空");
    if (refusedCredential(receipt)) return refuse(kReceiptRefused, "票据校验失败");
    std::string sku = text(order.product, "pay_product_id");
    std::string claimed = text(f, "sku_id");
    if (!claimed.empty() && claimed != sku) return refuse(kProductMismatch, "商品与订单不符");

    bool repeat = order.status == "paid";
    ++order.verifyCount;
    if (!repeat) {
        order.status = "paid";
        order.paidAt = info.now;
        order.payment = text(f, "payment");
        order.paymentCode = text(f, "payment_code");
        order.payState = text(f, "_pay_state");
        if (subscription) order.expireTime = info.now + periodSeconds(order.product);
    }
    Json result = {
        {"order_id", order.orderId}, {"sku_id", sku}, {"status", "paid"}, {"repeat", repeat ? 1 : 0}};
    if (subscription) result["expire_time"] = order.expireTime;
    return Reply{200, "success", result};
}

Reply BackendState::verifyRestore(const Json& f) const {
    Json list = Json::parse(text(f, "sub_list"), nullptr, false);
    if (!list.is_array()) return missing("sub_list");
    Json restorable = Json::array();
    for (const Json& entry : list) {
        if (!entry.is_object()) continue;
        std::string original = text(entry, "original_transaction_id");
        Json sku = {{"pay_product_id", text(entry, "sku_id")}};
        if (!original.empty() && findProduct(sku, true)) restorable.push_back(entry);
    }
    return Reply{200, "success", {{"sub_list", restorable}, {"pay_type", text(f, "pay_type")}}};
}

Reply BackendState::traceReport(const ApiPath& api, const Json& f, const RequestInfo& info) {
    Json report = {{"path", api.path}, {"time", info.now}, {"fields", callerParams(f)}};
    traces_.push_back(std::move(report));
    if (traces_.size() > kTraceKept) traces_.pop_front();
    ++traceCounts_[std::string(api.path)];
    return Reply{1, "success", Json::object()};
}

void BackendState::expireDeletions(int64_t now) {
    for (auto it = users_.begin(); it != users_.end();) {
        const User& user = it->second;
        if (user.delStatus != 1 || now < user.delTime + kDeletionGrace) {
            ++it;
            continue;
        }
        // The grace period is over: the user and its accounts are gone, and a new login starts afresh.
        for (const std::string& key : user.accounts) accounts_.erase(key);
        std::erase_if(accountTokens_, [&](const auto& entry) { return !accounts_.count(entry.second); });
        std::erase_if(sessions_, [&](const auto& entry) { return entry.second.userId == user.userId; });
        ++deletedUsers_;
        it = users_.erase(it);
    }
}

std::string BackendState::randomHex(size_t digits) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < digits; ++i) out += hex[rng_() % 16];
    return out;
}

Json BackendState::snapshot() const {
    std::lock_guard lock(mutex_);
    Json accounts = Json::array();
    for (const auto& [key, account] : accounts_) {
        accounts.push_back({{"account_type", account.provider},
                            {"open_id", account.openId},
                            {"user_id", account.userId},
                            {"created", account.created}});
    }
    Json users = Json::array();
    for (const auto& [id, user] : users_) {
        const auto& userId = id;  // a structured binding cannot be captured before C++20 in every compiler
        int64_t sessions = std::count_if(sessions_.begin(), sessions_.end(),
                                         [&](const auto& entry) { return entry.second.userId == userId; });
        users.push_back({{"user_id", id},
                         {"created", user.created},
                         {"del_status", user.delStatus},
                         {"del_time", user.delTime},
                         {"bind_data", bindData(user, "list")},
                         {"sessions", sessions}});
    }
    Json orders = Json::array();
    for (const auto& [id, order] : orders_) {
        orders.push_back({{"order_id", id},
                          {"subscription", order.subscription},
                          {"sku_id", text(order.product, "pay_product_id")},
                          {"extension", order.extension},
                          {"status", order.status},
                          {"created", order.created},
                          {"paid_at", order.paidAt},
                          {"expire_time", order.expireTime},
                          {"payment", order.payment},
                          {"payment_code", order.paymentCode},
                          {"pay_state", order.payState},
                          {"verify_count", order.verifyCount},
                          {"params", order.params}});
    }
    Json sms = Json::object();
    for (const auto& [phone, code] : smsCodes_) sms[phone] = code.code;
    Json images = Json::object();
    for (const auto& [key, code] : imageCodes_) images[key] = code.code;
    Json counts = Json::object();
    for (const auto& [path, count] : traceCounts_) counts[path] = count;
    Json traces = Json::array();
    for (const Json& report : traces_) traces.push_back(report);
    return {{"accounts", accounts},
            {"users", users},
            {"deleted_users", deletedUsers_},
            {"orders", orders},
            {"sms_codes", sms},
            {"image_codes", images},
            {"product", products_},
            {"sub_product", subProducts_},
            {"trace_counts", counts},
            {"traces", traces}};
}

void BackendState::reset() {
    std::lock_guard lock(mutex_);
    accounts_.clear();
    accountTokens_.clear();
    users_.clear();
    sessions_.clear();
    smsCodes_.clear();
    imageCodes_.clear();
    orders_.clear();
    traces_.clear();
    traceCounts_.clear();
    products_ = defaultProducts();
    subProducts_ = defaultSubProducts();
    nextUserId_ = 100001;
    orderSeq_ = 0;
    deletedUsers_ = 0;
}

bool BackendState::setCatalogue(const std::optional<Json>& products, const std::optional<Json>& subProducts) {
    if ((products && !isListOfObjects(*products)) || (subProducts && !isListOfObjects(*subProducts)))
        return false;
    std::lock_guard lock(mutex_);
    if (products) products_ = *products;
    if (subProducts) subProducts_ = *subProducts;
    return true;
}

}  // namespace kivo::sandbox
