/*
 * Checks that an external form of an authorization is accepted with the details of the process
 * that made it and refused once one of them is altered, and that rights are kept as policy files
 * whose names can't lead out of their folder. Each test creates its own authorization first and
 * frees it last. The tests of rights put a TempRoot in place before they name a right, and the
 * written policy is then read back through that root.
 */
#include "platform/security/Authorization.h"

#include "platform/security/ProcessIdentity.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <unistd.h>

// Describes the running process as a caller, with its real pid, uid and start time, so that a test
// can spoil one field and know that the others still match.
static AuthorizationCaller ownCaller()
{
    AuthorizationCaller caller;
    caller.busName = ":1.42";
    caller.pid = getpid();
    caller.uid = getuid();
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and can't be
    // used in a function that returns one.
    EXPECT_TRUE(processStartTime(caller.pid, caller.startTime));
    return caller;
}

TEST(AuthorizationTest, ExternalFormMustNameTheCaller)
{
    AuthorizationRef authorization = nullptr;
    ASSERT_EQ(errAuthorizationSuccess, AuthorizationCreate(nullptr, nullptr, 0, &authorization));
    AuthorizationExternalForm form{};
    ASSERT_EQ(errAuthorizationSuccess, AuthorizationMakeExternalForm(authorization, &form));

    struct Case
    {
        const char* what;
        // A plain function pointer is enough as long as the lambdas in the table capture nothing.
        void (*change)(AuthorizationCaller&);
        OSStatus status;
    };
    const Case cases[] = {
        {"the creating process", [](AuthorizationCaller&) {}, errAuthorizationSuccess},
        {"another process id", [](AuthorizationCaller& c) { c.pid += 1; }, errAuthorizationInvalidRef},
        {"a reused process id", [](AuthorizationCaller& c) { c.startTime += 1; }, errAuthorizationInvalidRef},
        {"another user", [](AuthorizationCaller& c) { c.uid += 1; }, errAuthorizationInvalidRef},
        {"no bus name", [](AuthorizationCaller& c) { c.busName.clear(); }, errAuthorizationInvalidRef},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built afresh for each case, so a change made by one case doesn't carry over to the next.
        AuthorizationCaller caller = ownCaller();
        c.change(caller);
        AuthorizationRef received = nullptr;
        EXPECT_EQ(c.status, AuthorizationCreateFromExternalForm(&form, caller, &received));
        // Only the unchanged caller is expected to get here; the reference it receives is separate
        // from the original and has to be freed too.
        if (received != nullptr) {
            // A reference made from a form cannot be passed on.
            AuthorizationExternalForm again{};
            EXPECT_EQ(errAuthorizationExternalizeNotAllowed, AuthorizationMakeExternalForm(received, &again));
            AuthorizationFree(received, 0);
        }
    }
    AuthorizationExternalForm garbage{};
    AuthorizationRef received = nullptr;
    // The caller is valid here, so the refusal comes from the form, which
    // AuthorizationMakeExternalForm never filled.
    EXPECT_EQ(errAuthorizationInvalidRef, AuthorizationCreateFromExternalForm(&garbage, ownCaller(), &received));
    AuthorizationFree(authorization, 0);
}

TEST(AuthorizationTest, RightNamesCannotLeaveTheActionsFolder)
{
    TempRoot root;
    AuthorizationRef authorization = nullptr;
    ASSERT_EQ(errAuthorizationSuccess, AuthorizationCreate(nullptr, nullptr, 0, &authorization));
    // Reading, removing and setting must each refuse the name as a bad parameter. A name such as
    // "../evil" would otherwise become part of a path that leaves the folder.
    for (const char* name : {"../evil", "a/b", "", ".hidden", "with space"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(errSecParam, AuthorizationRightGet(name, nullptr));
        EXPECT_EQ(errSecParam, AuthorizationRightRemove(authorization, name));
        EXPECT_EQ(errSecParam, AuthorizationRightSet(authorization, name, kAuthorizationRuleAuthenticateAsAdmin, "x",
                                                     nullptr, nullptr));
    }
    AuthorizationFree(authorization, 0);
}

TEST(AuthorizationTest, RightIsAPolkitActionWithEscapedTexts)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "writing rights needs root";
    TempRoot root;
    AuthorizationRef authorization = nullptr;
    ASSERT_EQ(errAuthorizationSuccess, AuthorizationCreate(nullptr, nullptr, 0, &authorization));
    ASSERT_EQ(errAuthorizationSuccess,
              AuthorizationRightSet(authorization, "com.example.right", kAuthorizationRuleAuthenticateAsAdmin,
                                    "Say <b>&\"hi\"", nullptr, "Common"));
    std::ifstream file(root.at("/usr/share/polkit-1/actions/com.example.right.policy"));
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, text.find("<allow_active>auth_admin</allow_active>"));
    // The description stands inside XML, so its markup characters must be written as entities: <b>
    // becomes &lt;b&gt;.
    EXPECT_NE(std::string::npos, text.find("Say &lt;b&gt;&amp;&quot;hi&quot;"));
    AuthorizationRightDefinition definition;
    ASSERT_EQ(errAuthorizationSuccess, AuthorizationRightGet("com.example.right", &definition));
    // Reading the right back undoes the escaping, so callers get the text exactly as they set it.
    EXPECT_EQ("Say <b>&\"hi\"", definition.description);
    EXPECT_EQ(errSecParam,
              AuthorizationRightSet(authorization, "com.example.right", "no such rule", "x", nullptr, nullptr));
    AuthorizationFree(authorization, 0);
}
