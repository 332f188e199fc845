// A station knows its register: what it refuses to hand out capcodes from, and a person's
// confirmation that lifts the refusal.  SQLite registers in a scratch folder that is also the
// station's program folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "register/register.h"
#include "station/register_location.h"
#include "station/register_trust.h"

namespace qrv47::station {
namespace {

namespace fs = std::filesystem;

const reg::Holder kBench{"5f0c9a55d1c04e0e9f1e1a2b3c4d5e6f", 111, "bench1"};

class RegisterTrust : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qrv47-trust-XXXXXX";
        folder = ::mkdtemp(tmpl);
        mine = folder + "/" + kDefaultRegisterFile;
    }
    void TearDown() override { fs::remove_all(folder); }

    std::unique_ptr<reg::Register> open(const std::string& path) {
        Status error;
        auto r = reg::Register::open(path, error);
        EXPECT_TRUE(r) << error.message();
        return r;
    }

    // A verified pager recorded, its sequence remembered as a station's record path does.
    void program(reg::Register& r, const std::string& location, std::uint32_t capcode) {
        r.set_sequence_watch(
            [&](const reg::RegisterIdentity& now) { remember_register(folder, location, now); });
        ASSERT_TRUE(r.begin_writing({capcode}, kBench).is_ok());
        reg::PagerRecord p;
        p.time = "2026-05-01T14:03:07Z";
        p.image_sha256 = std::string(64, 'a');
        p.capcodes[0] = {capcode, true, true};
        p.outcome = reg::kVerified;
        ASSERT_TRUE(r.record(p, kBench).is_ok());
    }

    std::string folder, mine;
};

TEST_F(RegisterTrust, AFirstUseIsTrustedAndRememberedPrivately) {
    auto r = open(mine);
    EXPECT_TRUE(check_register_trust(*r, mine, folder).is_ok());
    struct stat st {};
    ASSERT_EQ(::stat((folder + "/" + kRegisterSeenFile).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    program(*r, mine, 1000);
    EXPECT_TRUE(check_register_trust(*r, mine, folder).is_ok());
}

// Each reason to refuse, said, and lifted only by a person's confirmation kept in the register.
TEST_F(RegisterTrust, ARegisterThatWentBackOrIsAnotherIsRefusedUntilTrusted) {
    const std::string copy = folder + "/copy.sqlite";
    {
        auto r = open(mine);
        ASSERT_TRUE(check_register_trust(*r, mine, folder).is_ok());
        program(*r, mine, 1000);
    }
    fs::copy_file(mine, copy);
    {
        auto r = open(mine);
        program(*r, mine, 1001);
    }
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* said;
    } cases[] = {
        {"restored from a copy",
         [&] { fs::copy_file(copy, mine, fs::copy_options::overwrite_existing); }, "went back"},
        {"another register in its place",
         [&] {
             fs::remove(mine);
             (void)open(mine);
         },
         "is not the one this station used there before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        auto r = open(mine);
        const Status refused = check_register_trust(*r, mine, folder);
        ASSERT_FALSE(refused.is_ok());
        EXPECT_NE(refused.message().find(c.said), std::string::npos) << refused.message();
        EXPECT_NE(refused.message().find("qrv47ctl register trust --reason TEXT"),
                  std::string::npos);
        std::string said;
        ASSERT_TRUE(trust_register(*r, mine, folder, "restored on purpose", "ann", said).is_ok());
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_TRUE(check_register_trust(*r, mine, folder).is_ok());
        program(*r, mine, 2000 + static_cast<std::uint32_t>(&c - cases));
        EXPECT_TRUE(check_register_trust(*r, mine, folder).is_ok());
    }
}

// A station that last used a shop's register refuses its own private one (the settings that
// named the shop's were lost), but not a file named on purpose.
TEST_F(RegisterTrust, AStationOfAShopRefusesItsOwnPrivateRegister) {
    const std::string shop_file = folder + "/shop.sqlite";
    const std::string shop = "postgresql://qrv47@db.shop.example/qrv47";
    auto shop_register = open(shop_file);
    ASSERT_TRUE(check_register_trust(*shop_register, shop, folder).is_ok());
    auto practice = open(folder + "/practice.sqlite");
    EXPECT_TRUE(check_register_trust(*practice, folder + "/practice.sqlite", folder).is_ok());
    ASSERT_TRUE(check_register_trust(*shop_register, shop, folder).is_ok());
    auto own = open(mine);
    const Status refused = check_register_trust(*own, mine, folder);
    ASSERT_FALSE(refused.is_ok());
    EXPECT_NE(refused.message().find("last used the shop's register (" + shop +
                                     ") and now opens its own private register"),
              std::string::npos)
        << refused.message();
    std::string said;
    ASSERT_TRUE(
        trust_register(*own, mine, folder, "this bench leaves the shop", "ann", said).is_ok());
    EXPECT_TRUE(check_register_trust(*own, mine, folder).is_ok());
}

}  // namespace
}  // namespace qrv47::station
