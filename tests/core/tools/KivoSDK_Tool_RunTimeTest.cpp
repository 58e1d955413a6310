/*
 * Checks the lookup that lists the names of a class's direct subclasses, asked either by type or
 * by name. The first test fills a registry of its own, so its classes stay out of the process-wide
 * one. The second reads the shared registry, where this code puts a single class through
 * KIVO_REGISTER_CLASS.
 */
#include "core/tools/KivoSDK_Tool_RunTime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

namespace {

struct RunTimeTestBase : kivo::Object {
    KIVO_DECLARE_CLASS(RunTimeTestBase, kivo::Object)
};
struct RunTimeTestChildA : RunTimeTestBase {
    KIVO_DECLARE_CLASS(RunTimeTestChildA, RunTimeTestBase)
};
struct RunTimeTestChildB : RunTimeTestBase {
    KIVO_DECLARE_CLASS(RunTimeTestChildB, RunTimeTestBase)
};
struct RunTimeTestGrandChild : RunTimeTestChildA {
    KIVO_DECLARE_CLASS(RunTimeTestGrandChild, RunTimeTestChildA)
};

// Only the process's class list needs this one: it checks the default registry.
struct RunTimeTestSharedChild : RunTimeTestBase {
    KIVO_DECLARE_CLASS(RunTimeTestSharedChild, RunTimeTestBase)
};

}  // namespace

KIVO_REGISTER_CLASS(RunTimeTestSharedChild)

namespace {

TEST(FindSubClass, GivesDirectSubclassesOnly) {
    kivo::ClassRegistry registry;
    kivo::ClassRegistration<RunTimeTestBase>{registry};
    // Registered before its parent ChildA, so the result must not depend on the order of
    // registration.
    kivo::ClassRegistration<RunTimeTestGrandChild>{registry};
    kivo::ClassRegistration<RunTimeTestChildA>{registry};
    kivo::ClassRegistration<RunTimeTestChildB>{registry};

    EXPECT_THAT(KivoSDK_Tool_RunTime::findSubClass<RunTimeTestBase>(registry),
                UnorderedElementsAre("RunTimeTestChildA", "RunTimeTestChildB"));
    EXPECT_THAT(KivoSDK_Tool_RunTime::findSubClass("RunTimeTestChildA", registry),
                ElementsAre("RunTimeTestGrandChild"));
    // A leaf class and an unknown name both give an empty list, so a caller cannot tell them
    // apart.
    EXPECT_THAT(KivoSDK_Tool_RunTime::findSubClass("RunTimeTestGrandChild", registry), IsEmpty());
    EXPECT_THAT(KivoSDK_Tool_RunTime::findSubClass("NoSuchClass", registry), IsEmpty());
}

TEST(FindSubClass, UsesTheProcessClassListByDefault) {
    // ElementsAre wants exactly this one name: registering ChildA or ChildB in the shared registry
    // as well would break it.
    EXPECT_THAT(KivoSDK_Tool_RunTime::findSubClass<RunTimeTestBase>(), ElementsAre("RunTimeTestSharedChild"));
    EXPECT_NE(kivo::ClassRegistry::shared().createAs<RunTimeTestBase>(
                  KivoSDK_Tool_RunTime::findSubClass("RunTimeTestBase").at(0)),
              nullptr);
}

}  // namespace
