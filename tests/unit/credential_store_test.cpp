// The program's camera logins: which login a camera's requests present.
#include "camera_web/credential_store.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

// Restores the default login and clears all own logins after each test, since the store is shared
// by the whole process.
class CredentialStore : public testing::Test {
 protected:
  void TearDown() override {
    SetHttpCredential(DefaultHttpCredential());
    SetOwnHttpCredentials({});
  }
};

// NormalizeMacAddress accepts six hex groups of one or two digits, all joined by ':' or all by
// '-', in any case, and gives upper-case, zero-padded, colon-joined text; five groups, a trailing
// separator or space, a non-hex digit, a longer group or mixed separators give nullopt.
TEST(MacAddressForm, AnyCaseAndEitherSeparatorGiveTheMacAddressForm) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"02:1A:2B:3C:4D:5E", "02:1A:2B:3C:4D:5E"},
      {"02:1a:2b:3c:4d:5e", "02:1A:2B:3C:4D:5E"},
      {"02-1A-2B-3C-4D-5E", "02:1A:2B:3C:4D:5E"},
      {"2:a:b:c:d:e", "02:0A:0B:0C:0D:0E"},
      {"", std::nullopt},
      {"02:1A:2B:3C:4D", std::nullopt},
      {"02:1A:2B:3C:4D:5E:", std::nullopt},
      {"02:1A:2B:3C:4D:5G", std::nullopt},
      {"021A:2B:3C:4D:5E", std::nullopt},
      {"02-1A:2B:3C:4D:5E", std::nullopt},
      {"02:1A:2B:3C:4D:5E ", std::nullopt},
  };
  for (const auto& [text, form] : cases) {
    EXPECT_EQ(NormalizeMacAddress(text), form) << text;
  }
}

// Own logins are keyed by the normalised MAC, so any spelling finds them and an unparsable MAC is
// refused; unknown or unparsable MACs get the default, and a new default leaves own logins alone.
TEST_F(CredentialStore, ACameraWithItsOwnLoginGetsItAndEveryOtherTheDefault) {
  SetHttpCredential({"admin", "site"});
  ASSERT_TRUE(SetOwnHttpCredential("02:1a:2b:3c:4d:5e", {"dock", "s3cret"}));
  EXPECT_FALSE(SetOwnHttpCredential("not a mac", {"dock", "s3cret"}));

  const HttpCredential dock{"dock", "s3cret"};
  const HttpCredential site{"admin", "site"};
  EXPECT_EQ(HttpCredentialFor("02:1A:2B:3C:4D:5E"), dock);
  EXPECT_EQ(HttpCredentialFor("02-1a-2b-3c-4d-5e"), dock);
  EXPECT_EQ(HttpCredentialFor("02:1A:2B:3C:4D:5F"), site);
  EXPECT_EQ(HttpCredentialFor(""), site) << "a camera whose MAC address is not known";
  EXPECT_EQ(HttpCredentialFor("not a mac"), site);
  EXPECT_EQ(OwnHttpCredentials(), (CameraCredentials{{"02:1A:2B:3C:4D:5E", dock}}));

  // A new default reaches the others only; forgetting the own login gives the default.
  SetHttpCredential({"admin", "new"});
  EXPECT_EQ(HttpCredentialFor("02:1A:2B:3C:4D:5E"), dock);
  EXPECT_EQ(HttpCredentialFor("02:1A:2B:3C:4D:5F"), (HttpCredential{"admin", "new"}));
  ForgetOwnHttpCredential("02-1A-2B-3C-4D-5E");
  EXPECT_EQ(HttpCredentialFor("02:1A:2B:3C:4D:5E"), (HttpCredential{"admin", "new"}));
  EXPECT_EQ(OwnHttpCredential("02:1A:2B:3C:4D:5E"), std::nullopt);
}

}  // namespace
