/*
 * Exercises KivoSDK_ComponentMgr from class discovery through version and dependency checks to
 * initialisation, reporting, lookup and reset. Fake components take their tag, version and
 * requirements from the scripts() map and write what they are asked to do into calls(). The
 * fixture gives the manager its own class registry, so a test first fills scripts() and the
 * registry, then attaches its recorders, then runs the registration, and finally compares calls(),
 * the info list, notifications and bus events. Delayed events appear once the test clock is
 * advanced. The last test uses the process-wide class list instead.
 */
#include <gtest/gtest.h>

#include <map>

#include "core/KivoNotifications.h"
#include "core/KivoSDK.h"
#include "core/components/KivoSDK_CommonVersion.h"
#include "core/components/KivoSDK_ComponentMgr.h"
#include "core/components/KivoSDK_Res_Cp.h"
#include "core/components/KivoSDK_Unity_Cp.h"
#include "core/listeners/KivoSDK_AppLifeCycle_Listener.h"
#include "core/listeners/KivoSDK_Common_Listener.h"
#include "platform/uikit/UIApplication.h"
#include "tests/support/Recorders.h"
#include "tests/support/TestEnvironment.h"

using kivo::Json;
using kivo::OptText;
using kivo::test::ConsoleCapture;
using kivo::test::EventBusRecorder;

namespace {

// What a scripted component answers; keyed by class name.
struct Script {
    // Serves as the tag of the version object and also as the asking component's name in the
    // dependency check.
    OptText tag;
    // Major to last part, handed to KivoSDK_ComponentVersion::make in this order; a script that
    // gives just a tag therefore reports 1.0.0.0.
    std::array<int32_t, 4> version{1, 0, 0, 0};
    // Absent: the base answer (false).
    std::optional<KivoSDK_ComponentBase::Requirements> requirements = KivoSDK_ComponentBase::Requirements{};
    // Makes b_initVersion return null, which the manager must answer by not filing the component.
    bool noVersion = false;
};

// Static storage outlives a single test, so SetUp has to clear it. The keys must be spelled
// exactly like the class names.
std::map<std::string, Script>& scripts() {
    static std::map<std::string, Script> s;
    return s;
}

// Log shared by all fake components, in call order: "init X", "sdk X", "active" and "beat". Tests
// clear it midway to look at a later phase alone.
std::vector<std::string>& calls() {
    static std::vector<std::string> c;
    return c;
}

class ScriptedComponent : public KivoSDK_ComponentBase {
public:
    explicit ScriptedComponent(std::string name) : name_(std::move(name)) {}
    bool b_InitData() override {
        calls().push_back("init " + name_);
        return true;
    }
    bool b_initSDK() override {
        calls().push_back("sdk " + name_);
        return true;
    }
    std::shared_ptr<KivoSDK_ComponentVersion> b_initVersion() override {
        const Script& s = scripts()[name_];
        if (s.noVersion) return nullptr;
        return KivoSDK_ComponentVersion::make(s.version[0], s.version[1], s.version[2], s.version[3], s.tag);
    }
    bool b_adapterDependenceLibVersion() override {
        const Script& s = scripts()[name_];
        // An absent value and an empty map differ: absent takes the base answer and fails, while
        // an empty map goes through the real check and passes.
        if (!s.requirements) return KivoSDK_ComponentBase::b_adapterDependenceLibVersion();
        return comAdapterDependenceLibVersion(*s.requirements, s.tag);
    }
    // Lets a test tell which of two classes with the same tag survived.
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

// Each is a direct subclass of the component base as far as the class list is concerned.
#define SCRIPTED_COMPONENT(Name)                                                \
    class Name : public ScriptedComponent {                                     \
        KIVO_DECLARE_CLASS(Name, KivoSDK_ComponentBase)                         \
        Name() : ScriptedComponent(#Name) {}                                    \
        explicit Name(std::string name) : ScriptedComponent(std::move(name)) {} \
    };

// The stringised class name is both the script key and the name written to calls(). The
// constructor taking a name exists for subclasses such as CpGrandchild, which need a key of their
// own.
SCRIPTED_COMPONENT(CpAlpha)
SCRIPTED_COMPONENT(CpTwinOne)
SCRIPTED_COMPONENT(CpTwinTwo)
SCRIPTED_COMPONENT(CpAssist)
SCRIPTED_COMPONENT(CpNoVersion)
SCRIPTED_COMPONENT(CpTooNew)
SCRIPTED_COMPONENT(CpBaseCheck)
SCRIPTED_COMPONENT(CpMissingDep)
SCRIPTED_COMPONENT(CpShortReq)
SCRIPTED_COMPONENT(CpExact)

// Listens to activation and to the heartbeat from its initialisation on.
class CpListening : public ScriptedComponent,
                    public KivoSDK_AppLifeCycle_Protocol::DidBecomeActive,
                    public KivoSDK_Common_Protocol::CommonAppHeartbeat {
    KIVO_DECLARE_CLASS(CpListening, KivoSDK_ComponentBase)
    CpListening() : ScriptedComponent("CpListening") {}
    bool b_InitData() override {
        // Nothing in this class unsubscribes; the start-over test checks that both subscriptions
        // end when the object is destroyed.
        KivoSDK_AppLifeCycle_Listener::registerAppLifeCycleListener(this);
        KivoSDK_Common_Listener::registerCommonListener(this);
        return ScriptedComponent::b_InitData();
    }
    void didBecomeActive(const kivo::Notification&) override { calls().push_back("active"); }
    void Common_AppHeartbeat(const kivo::Notification&) override { calls().push_back("beat"); }
};

// A grandchild of the component base.
class CpGrandchild : public CpAlpha {
    // Naming CpAlpha as the parent makes this an indirect subclass of the component base, which
    // discovery is expected to pass over.
    KIVO_DECLARE_CLASS(CpGrandchild, CpAlpha)
    CpGrandchild() : CpAlpha("CpGrandchild") {}
};

class RecordingHandler : public KivoSDK_CommonLib_HandleProtocol {
public:
    void onSDKError(int code, const OptText& failMsg) override {
        // A missing message is stored as "?" so that it can be told from an empty one.
        errors.emplace_back(code, failMsg.value_or("?"));
    }
    void sendMsgToEngine(const OptText&, const OptText&, const OptText&) override {}
    std::vector<std::pair<int, std::string>> errors;
};

// Subscribes for its own lifetime, using its address as the observer key. The callbacks capture
// this, so the object must stay where it was built, and it must exist before the registration it
// is to observe.
struct NotificationLog {
    NotificationLog() {
        auto& center = kivo::NotificationCenter::defaultCenter();
        center.addObserver(this, KivoNotification_ComponentInit_Process, [this](const kivo::Notification& n) {
            processed.push_back(Json{{"status", n.text("status").value_or("?")},
                                     {"version", n.text("version").value_or("?")},
                                     {"tag", n.text("tag").value_or("?")}});
        });
        center.addObserver(this, KivoNotification_ComponentInit_Finish, [this](const kivo::Notification& n) {
            // The pointer form of any_cast gives null for another payload type, so a finish
            // notification without a Json list is not stored and shows up as a wrong count.
            if (auto list = std::any_cast<Json>(&n.object)) finished.push_back(*list);
        });
    }
    ~NotificationLog() { kivo::NotificationCenter::defaultCenter().removeObserver(this); }
    std::vector<Json> processed;
    std::vector<Json> finished;
};

// Builds one entry of the info list. The status is text, not a number: "1" for a component that
// passed its checks, "0" for one that failed.
Json record(const std::string& status, const std::string& version, const std::string& tag) {
    return Json{{"status", status}, {"version", version}, {"tag", tag}};
}

// Entry of the core itself, which closes the info list even when other components fail. Its
// version has to follow KivoSDK_CommonVersion.
const Json kCoreRecord = record("1", "0.1.23.1", "KivoSDK_Common");

class ComponentMgr : public ::testing::Test {
protected:
    void SetUp() override {
        scripts().clear();
        calls().clear();
        // The manager is given a pointer to a fixture member, so TearDown must take it back before
        // the fixture is destroyed.
        KivoSDK_ComponentMgr::setClassRegistry(&registry);
    }
    void TearDown() override { KivoSDK_ComponentMgr::setClassRegistry(nullptr); }

    // Registers the classes from left to right in the fixture's registry; call it before the
    // registration runs.
    template <class... T>
    void add() {
        (kivo::ClassRegistration<T>(registry), ...);
    }

    // Matches a whole entry anywhere in the log, so it says nothing about order or repetition.
    bool called(const std::string& call) const {
        return std::find(calls().begin(), calls().end(), call) != calls().end();
    }

    kivo::ClassRegistry registry;
};

TEST_F(ComponentMgr, DiscoversDirectSubclassesAndFilesOneObjectPerTag) {
    scripts()["CpAlpha"] = {"KivoSDK_Alpha", {0, 2, 0, 0}};
    scripts()["CpGrandchild"] = {"KivoSDK_Grandchild", {0, 3, 0, 0}};
    scripts()["CpTwinOne"] = {"KivoSDK_Twin", {1, 0, 0, 0}};
    scripts()["CpTwinTwo"] = {"KivoSDK_Twin", {1, 0, 0, 0}};
    scripts()["CpAssist"] = {"KivoSDK_Alpha_Assist", {0, 0, 0, 0}};
    scripts()["CpNoVersion"] = {"KivoSDK_Ghost", {}, {}, true};
    add<CpAlpha, CpGrandchild, CpTwinOne, CpTwinTwo, CpAssist, CpNoVersion>();
    // The recorders are set up before the registration because its notifications are sent while it
    // runs.
    NotificationLog log;
    EventBusRecorder events;
    ConsoleCapture console;

    EXPECT_TRUE(KivoSDK_ComponentMgr::registeredComponet());

    EXPECT_TRUE(called("init CpAlpha"));
    EXPECT_FALSE(called("init CpGrandchild"));
    EXPECT_TRUE(called("init CpAssist"));
    // Of two classes with one tag, only the object filed last is kept and initialised.
    auto twin = std::dynamic_pointer_cast<ScriptedComponent>(
        KivoSDK_ComponentMgr::getComponentObjWithComponentTag(std::string("KivoSDK_Twin")));
    ASSERT_NE(twin, nullptr);
    EXPECT_TRUE(called("init " + twin->name()));
    // Either twin may win, since the test does not fix the filing order; the expression names the
    // one that lost and must not have been initialised.
    EXPECT_FALSE(called(std::string("init ") + (twin->name() == "CpTwinOne" ? "CpTwinTwo" : "CpTwinOne")));
    // No version, no filing.
    EXPECT_TRUE(console.contains("CpNoVersion"));
    EXPECT_FALSE(called("init CpNoVersion"));

    // Auxiliary components stay out of the list and send no progress; the core comes last.
    const Json want = Json::array(
        {record("1", "0.2.0.0", "KivoSDK_Alpha"), record("1", "1.0.0.0", "KivoSDK_Twin"), kCoreRecord});
    // One expected list serves three channels: the returned info, the progress notifications in
    // order, and the payload of the single finish notification.
    EXPECT_EQ(KivoSDK_ComponentMgr::getComponentInfo(), want);
    EXPECT_EQ(Json(log.processed), want);
    ASSERT_EQ(log.finished.size(), 1u);
    EXPECT_EQ(log.finished[0], want);

    // The whole list as compact JSON, 5 seconds later.
    kivo::test::clock().advance(4.9);
    EXPECT_TRUE(events.withCode(10005).empty());
    kivo::test::clock().advance(0.1);
    ASSERT_EQ(events.withCode(10005).size(), 1u);
    EXPECT_EQ(Json::parse(events.withCode(10005)[0].text), want);
    // A blank can only come from formatting here, because none of the expected tags, versions or
    // statuses contains one.
    EXPECT_EQ(events.withCode(10005)[0].text.find(' '), std::string::npos);
    // Failure events are due after 3 seconds, and 5 have passed, so an empty result means that
    // none was scheduled.
    EXPECT_TRUE(events.withCode(10002).empty());

    // A second run files nothing again.
    calls().clear();
    EXPECT_TRUE(KivoSDK_ComponentMgr::registeredComponet());
    EXPECT_TRUE(calls().empty());
    // The repeated call returns the earlier result without sending another finish notification.
    EXPECT_EQ(log.finished.size(), 1u);

    // Every component is asked to start its partner library, the auxiliary one too.
    EXPECT_TRUE(KivoSDK_ComponentMgr::initThirdSDK());
    // Sorting removes the dependence on start order, and whichever twin was kept sorts after
    // CpAlpha and CpAssist.
    std::sort(calls().begin(), calls().end());
    EXPECT_EQ(calls(), (std::vector<std::string>{"sdk CpAlpha", "sdk CpAssist", "sdk " + twin->name()}));
}

TEST_F(ComponentMgr, FailedChecksAreReportedAndLeaveTheComponentUninitialised) {
    scripts()["CpTooNew"] = {
        "KivoSDK_TooNew", {0, 1, 0, 0}, KivoSDK_ComponentBase::Requirements{{"KivoSDK_Common", "0.1.24.0"}}};
    // Absent requirements lead to the base answer, a failure that produces no dependency event.
    scripts()["CpBaseCheck"] = {"KivoSDK_BaseCheck", {0, 1, 0, 0}, std::nullopt};
    // The required tag belongs to no registered class, so the lookup itself fails and reports
    // event 10004.
    scripts()["CpMissingDep"] = {"KivoSDK_MissingDep",
                                 {0, 1, 0, 0},
                                 KivoSDK_ComponentBase::Requirements{{"KivoSDK_Absent", "0.0.0.1"}}};
    // Three parts instead of four count as a failure, although 0.1.23 would be satisfied by the
    // core's 0.1.23.1.
    scripts()["CpShortReq"] = {
        "KivoSDK_ShortReq", {0, 1, 0, 0}, KivoSDK_ComponentBase::Requirements{{"KivoSDK_Common", "0.1.23"}}};
    // Equality is enough: KivoSDK_Res_Cp has exactly 0.6.20.1. It has to be registered in the same
    // run for the tag to be found.
    scripts()["CpExact"] = {
        "KivoSDK_Exact", {0, 1, 0, 0}, KivoSDK_ComponentBase::Requirements{{"KivoSDK_Resource", "0.6.20.1"}}};
    add<KivoSDK_Unity_Cp, KivoSDK_Res_Cp, CpTooNew, CpBaseCheck, CpMissingDep, CpShortReq, CpExact>();
    auto handler = std::make_shared<RecordingHandler>();
    EventBusRecorder events;

    // The facade's initialisation runs the registration; it counts as done even though it failed.
    EXPECT_FALSE(KivoSDK::ShareInstance().initData(handler));
    EXPECT_TRUE(KivoSDK::ShareInstance().o_isInit());

    // This text is expected twice: as it stands in the handler's error, and wrapped in the longer
    // text of event 10003.
    const std::string mismatch =
        "【KivoSDK_TooNew】依赖【KivoSDK_Common】组件版本号不匹配。 "
        "当前【KivoSDK_Common】组件版本号：0.1.23.1低于0.1.24.0";
    // Of the four failures just the version mismatch reaches the handler; the other three must
    // leave no entry here.
    EXPECT_EQ(handler->errors, (std::vector<std::pair<int, std::string>>{{10002, mismatch}}));
    ASSERT_EQ(events.withCode(10003).size(), 1u);
    EXPECT_EQ(events.withCode(10003)[0].text,
              "【ComLib_Component_Dependence】【Fail】版本依赖关系错误信息：项目未集成" + mismatch + "组件");
    ASSERT_EQ(events.withCode(10004).size(), 1u);
    EXPECT_EQ(events.withCode(10004)[0].text,
              "【ComLib_Component】【Fail】错误信息：项目未集成KivoSDK_Absent组件");

    EXPECT_TRUE(called("init CpExact"));
    for (const char* name : {"CpTooNew", "CpBaseCheck", "CpMissingDep", "CpShortReq"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(called(std::string("init ") + name));
    }
    std::map<std::string, std::string> status;
    // Keyed by tag so that the comparison ignores list order; the core's place at the end is
    // checked separately below.
    for (const auto& r : KivoSDK_ComponentMgr::getComponentInfo()) status[r["tag"]] = r["status"];
    EXPECT_EQ(status, (std::map<std::string, std::string>{{"KivoSDK_Unity", "1"},
                                                          {"KivoSDK_Resource", "1"},
                                                          {"KivoSDK_Exact", "1"},
                                                          {"KivoSDK_TooNew", "0"},
                                                          {"KivoSDK_BaseCheck", "0"},
                                                          {"KivoSDK_MissingDep", "0"},
                                                          {"KivoSDK_ShortReq", "0"},
                                                          {"KivoSDK_Common", "1"}}));
    EXPECT_EQ(KivoSDK_ComponentMgr::getComponentInfo().back(), kCoreRecord);

    // One "failed" event per failed component, 3 seconds later on the main queue.
    kivo::test::clock().advance(2.9);
    EXPECT_TRUE(events.withCode(10002).empty());
    kivo::test::clock().advance(0.1);
    std::vector<std::string> failed;
    for (const auto& e : events.withCode(10002)) failed.push_back(e.text);
    // Sorted because the order of the failure events is not part of what is tested; the expected
    // texts are written in sorted order.
    std::sort(failed.begin(), failed.end());
    const std::string pre = "【ComLib_Component_Init】【Fail】错误信息：组件 ";
    const std::string post = "初始化失败请检查";
    EXPECT_EQ(failed,
              (std::vector<std::string>{pre + "KivoSDK_BaseCheck" + post, pre + "KivoSDK_MissingDep" + post,
                                        pre + "KivoSDK_ShortReq" + post, pre + "KivoSDK_TooNew" + post}));

    // The failed registration is not run again.
    calls().clear();
    // The outcome is remembered as well: the call answers false again without touching any
    // component.
    EXPECT_FALSE(KivoSDK_ComponentMgr::registeredComponet());
    EXPECT_TRUE(calls().empty());
}

TEST_F(ComponentMgr, LookupsByTag) {
    add<KivoSDK_Res_Cp>();
    EventBusRecorder events;
    // The core's version can be looked up without a registration, and the same shared object comes
    // back, not a copy.
    EXPECT_EQ(KivoSDK_ComponentMgr::getComponentVersionWithComponentTag(std::string("KivoSDK_Common")).get(),
              KivoSDK_CommonVersion::sharedPointer().get());
    // Before registration nothing is filed.
    EXPECT_EQ(KivoSDK_ComponentMgr::getComponentVersionWithComponentTag(std::string("KivoSDK_Resource")),
              nullptr);
    // A lookup that finds nothing also reports it, once per call.
    EXPECT_EQ(events.withCode(10004).size(), 1u);

    // The info list is made on first demand.
    EXPECT_EQ(KivoSDK_ComponentMgr::getComponentInfo(),
              Json::array({record("1", "0.6.20.1", "KivoSDK_Resource"), kCoreRecord}));
    EXPECT_EQ(KivoSDK_ComponentMgr::getComponentVersionWithComponentTag(std::string("KivoSDK_Resource"))
                  ->getVersion(),
              "0.6.20.1");

    events.clear();
    // Absent, empty and whitespace-only tags give null silently, unlike an unknown tag, which is
    // reported.
    for (const OptText& blank : {OptText(), OptText(""), OptText(" \t")}) {
        EXPECT_EQ(KivoSDK_ComponentMgr::getComponentObjWithComponentTag(blank), nullptr);
        EXPECT_EQ(KivoSDK_ComponentMgr::getComponentVersionWithComponentTag(blank), nullptr);
    }
    EXPECT_TRUE(events.events().empty());
}

TEST_F(ComponentMgr, StartingOverEndsTheComponentsSubscriptionsAndRegistersAfresh) {
    scripts()["CpListening"] = {"KivoSDK_Listening"};
    add<CpListening>();
    auto& center = kivo::NotificationCenter::defaultCenter();
    // Other observers may already be present, so the test compares against these counts and not
    // against zero.
    const size_t activeBefore = center.observerCount(kivo::UIApplicationDidBecomeActiveNotification);
    const size_t beatBefore = center.observerCount(KivoNotification_Common_AppHearbeat);

    ASSERT_TRUE(KivoSDK_ComponentMgr::registeredComponet());
    // A weak pointer, because a shared one held here would keep the component alive through the
    // reset and hide whether the manager let go of it.
    std::weak_ptr<KivoSDK_ComponentBase> first =
        KivoSDK_ComponentMgr::getComponentObjWithComponentTag(std::string("KivoSDK_Listening"));
    ASSERT_FALSE(first.expired());
    EXPECT_EQ(center.observerCount(kivo::UIApplicationDidBecomeActiveNotification), activeBefore + 1);
    EXPECT_EQ(center.observerCount(KivoNotification_Common_AppHearbeat), beatBefore + 1);

    // The component goes with the registration, and none of its subscriptions stays behind.
    KivoSDK_ComponentMgr::resetForTesting();
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(center.observerCount(kivo::UIApplicationDidBecomeActiveNotification), activeBefore);
    EXPECT_EQ(center.observerCount(KivoNotification_Common_AppHearbeat), beatBefore);
    calls().clear();
    // Fires both subscribed notifications; a leftover subscription would write "active" or "beat"
    // into the cleared log.
    center.post(kivo::UIApplicationDidBecomeActiveNotification);
    KivoSDK_Common_Listener::sendCommonAppHearbeat("");
    EXPECT_TRUE(calls().empty());

    // The next registration creates and initialises a new object; the info list is made again.
    KivoSDK_ComponentMgr::setClassRegistry(&registry);
    EXPECT_TRUE(KivoSDK_ComponentMgr::registeredComponet());
    EXPECT_EQ(calls(), std::vector<std::string>{"init CpListening"});
    EXPECT_EQ(KivoSDK_ComponentMgr::getComponentInfo(),
              Json::array({record("1", "1.0.0.0", "KivoSDK_Listening"), kCoreRecord}));
    center.post(kivo::UIApplicationDidBecomeActiveNotification);
    // A single "active" shows that the new object is subscribed once and the old one no longer
    // answers.
    EXPECT_EQ(calls(), (std::vector<std::string>{"init CpListening", "active"}));
}

// Runs without the fixture and so without a private registry. The overall result is ignored, and
// just the entries of the two components and the core are compared.
TEST(CoreComponents, PassTheirChecksInTheProcessClassList) {
    // Other components of the build may fail on their own; these two must not.
    KivoSDK_ComponentMgr::registeredComponet();
    std::map<std::string, Json> byTag;
    for (const auto& r : KivoSDK_ComponentMgr::getComponentInfo()) byTag[r["tag"]] = r;
    // Indexing a missing tag yields a null Json, so an unregistered component fails the comparison
    // instead of stopping the test.
    EXPECT_EQ(byTag["KivoSDK_Unity"], record("1", "0.1.7.0", "KivoSDK_Unity"));
    EXPECT_EQ(byTag["KivoSDK_Resource"], record("1", "0.6.20.1", "KivoSDK_Resource"));
    EXPECT_EQ(KivoSDK_ComponentMgr::getComponentInfo().back(), kCoreRecord);
}

}  // namespace
