// Keys carried by mail: found without importing, imported and certified only on request.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "hooklib/core/settings.h"
#include "hooklib/core/strings.h"
#include "hooklib/gnupg/key_listing.h"
#include "hooklib/gnupg/string_list.h"
#include "hooklib/incoming/decrypt_verify.h"
#include "incoming_fixture.h"
#include "support/registry_file.h"

namespace vptest {
namespace {

using Texts = std::vector<std::string>;

class IncomingKeys : public IncomingBothVersions {
 protected:
  bool BobHas(const std::string& email) { return Gpg(version_, bob_, "--list-keys " + email) == 0; }
  // Whether Bob's own key has certified the key of `email` on Bob's key ring, locally: the
  // signature class ends in "l" (not exportable).
  bool BobCertified(const std::string& email) {
    std::string bobId = Fingerprint(version_, bob_, "bob@example.com").substr(24);
    std::string sigs;
    Gpg(version_, bob_, "--with-colons --fixed-list-mode --list-sigs " + email, &sigs);
    for (size_t at = sigs.find("\nsig:"); at != std::string::npos;
         at = sigs.find("\nsig:", at + 1)) {
      std::string line = sigs.substr(at + 1, sigs.find('\n', at + 1) - at - 1);
      if (line.find(":" + bobId + ":") != std::string::npos && line.find("l:") != std::string::npos)
        return true;
    }
    return false;
  }
  std::string FirstUserId(const std::string& home, const std::string& email) {
    std::string listing;
    Gpg(version_, home, "--with-colons --fixed-list-mode --list-keys " + email, &listing);
    size_t at = listing.find("\nuid:");
    if (at == std::string::npos) return "";
    size_t start = at + 1;
    for (int i = 0; i < 9; ++i) start = listing.find(':', start) + 1;
    return listing.substr(start, listing.find(':', start) - start);
  }
  std::string KeyLine(const std::string& uid, const std::string& home, const std::string& email) {
    return vptest::KeyLine(version_, home, uid, email);
  }
  Texts ListedKeys() {
    Texts texts;
    for (const auto& e : Events("list-add")) texts.push_back(e["text"]);
    return texts;
  }
};

// A signed memo followed by two key blocks: GnuPG 1.4's plain listing would verify instead.
TEST_P(IncomingKeys, KeyBlocksInAMessageAreOfferedAndImportedOnRequest) {
  std::string trace = dir_ + "/trace.log";
  WriteConfigKey({Str("TraceFile", trace)});
  std::string memo = FromAlice("--clearsign", "Here are two keys.\n", false);
  std::string message =
      memo + ExportKey(erin_, "erin@example.org") + ExportKey(alice_, "carol@example.com");
  std::string erinFpr = Fingerprint(version_, erin_, "erin@example.org");
  std::string out;

  UseScript(BobTypes() + "dialog 106 click 1004\n");
  ASSERT_EQ(Decrypt(message, &out), 0);
  EXPECT_EQ(out, "Here are two keys.\n");
  auto opened = Events("dialog-open");
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1]["id"], 106);
  ASSERT_FALSE(Events("set-title").empty());
  EXPECT_EQ(Events("set-title").back()["text"], vp::MessageString(156));
  // One line per key, the user id GnuPG lists first (Carol has three), added from the last key
  // found to the first.
  EXPECT_EQ(ListedKeys(),
            (Texts{KeyLine(FirstUserId(alice_, "carol@example.com"), alice_, "carol@example.com"),
                   KeyLine("Erin Stranger <erin@example.org>", erin_, "erin@example.org")}));
  EXPECT_FALSE(BobHas("erin@example.org"));
  EXPECT_FALSE(BobHas("carol@example.com"));

  UseScript("dialog 106 click 1009; click 1004\n");
  ASSERT_EQ(Decrypt(message, &out), 0);
  EXPECT_EQ(Boxes().back(),
            "Information: " + std::string(vp::MessageString(166)) + "\n\n2 public keys imported.");
  EXPECT_TRUE(BobHas("erin@example.org"));
  EXPECT_FALSE(BobCertified("erin@example.org"));

  UseScript("dialog 106 click 1010; click 1004\n");
  ASSERT_EQ(Decrypt(message, &out), 0);
  EXPECT_EQ(Boxes().back(), "Information: " + std::string(vp::MessageString(167)) +
                                "\n\n2 public keys imported and signed.");
  EXPECT_TRUE(BobCertified("erin@example.org"));
  // Carol has three user ids: GnuPG asks whether to sign them all before it confirms.
  EXPECT_TRUE(BobCertified("carol@example.com"));
  // Keys are named to GnuPG by fingerprint, never by a short id.
  EXPECT_NE(ReadFile(trace).find("--lsign-key -- \"" + erinFpr + "\""), std::string::npos);
  EXPECT_EQ(vp::UserIdList().count, 0);
  EXPECT_EQ(vp::KeyIdList().count, 0);
}

TEST_P(IncomingKeys, KeysOnlyModeOnAKeyFileAndOnAFileWithout) {
  std::string keyFile = dir_ + "/erin.asc";
  std::string plainFile = dir_ + "/notes.txt";
  WriteFile(keyFile, "Erin's key, as she mailed it.\n" + ExportKey(erin_, "erin@example.org"));
  WriteFile(plainFile, "No keys in here.\n");
  UseScript(BobTypes() + "dialog 106 click 1004\n");

  EXPECT_EQ(vp::FindKeysInFile(keyFile.c_str()), 0);
  EXPECT_EQ(Events("set-title").back()["text"], vp::MessageString(157));
  EXPECT_EQ(ListedKeys(),
            Texts{KeyLine("Erin Stranger <erin@example.org>", erin_, "erin@example.org")});
  EXPECT_FALSE(BobHas("erin@example.org"));

  EXPECT_EQ(vp::FindKeysInFile(plainFile.c_str()), -1);
  EXPECT_EQ(Boxes(), Texts{"Warning: " + Format(155, "notes.txt")});
}

// One Enter imports without certifying; a certification or an import GnuPG did not make (a
// wrong passphrase, a damaged key ring) is told as a failure, never as a success.
TEST_P(IncomingKeys, EnterOnlyImportsAndWhatFailedIsTold) {
  std::string keyFile = dir_ + "/erin.asc";
  WriteFile(keyFile, ExportKey(erin_, "erin@example.org"));
  UseScript(
      "dialog 104 type 1005 not-bobs; click 1\n"
      "dialog 106 key enter; click 1010; click 1004\n");
  EXPECT_EQ(vp::FindKeysInFile(keyFile.c_str()), 0);
  EXPECT_EQ(Boxes(), (Texts{"Information: " + std::string(vp::MessageString(166)) +
                                "\n\n1 public key imported.",
                            "Error: The key(s) were imported, but GnuPG did not sign these:\n"
                            "Erin Stranger <erin@example.org>"}));
  EXPECT_TRUE(BobHas("erin@example.org"));
  EXPECT_FALSE(BobCertified("erin@example.org"));

  WriteFile(bob_ + (version_ == GnuPG::k1 ? "/pubring.gpg" : "/pubring.kbx"),
            std::string("\x99\x00\x05junk", 7));  // an invalid packet
  UseScript("dialog 106 click 1009; click 1004\n");
  EXPECT_EQ(vp::FindKeysInFile(keyFile.c_str()), 0);
  EXPECT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Events("dialog-open").back()["id"], 115);
}

// GnuPG reports the key as taken (IMPORT_OK) but it never reaches Bob's ring: a stand-in sends
// the ring import to another home, as a ring write that fails after the report would. The key
// ring itself is asked, and the import is told as failed, with either version.
TEST_P(IncomingKeys, ImportReportedButNotOnTheRingIsAFailure) {
  const std::string elsewhere = FreshHome(std::string("elsewhere-") + GnuPGName(version_));
  const std::string standIn = dir_ + "/gpg-misplaces.sh";
  const std::string real = GnuPGProgram(version_);
  WriteFile(standIn,
            "#!/bin/sh\ncase \" $* \" in\n  *\" --homedir \"*) ;;\n"
            "  *\" --import \"*) exec '" +
                real + "' --homedir '" + elsewhere +
                "' \"$@\" ;;\n"
                "esac\nexec '" +
                real + "' \"$@\"\n");
  chmod(standIn.c_str(), 0700);
  vp::CopyText(vp::Settings().szGpgApp, standIn.c_str());
  std::string keyFile = dir_ + "/erin.asc";
  WriteFile(keyFile, ExportKey(erin_, "erin@example.org"));
  UseScript(BobTypes() + "dialog 106 click 1009; click 1004\n");
  EXPECT_EQ(vp::FindKeysInFile(keyFile.c_str()), 0);
  EXPECT_EQ(Gpg(version_, elsewhere, "--list-keys erin@example.org"), 0)
      << "the stand-in's import took the key";
  EXPECT_FALSE(BobHas("erin@example.org"));
  EXPECT_TRUE(Boxes().empty()) << testing::PrintToString(Boxes());
  ASSERT_FALSE(Events("dialog-open").empty());
  EXPECT_EQ(Events("dialog-open").back()["id"], 115);
  StopAgent(elsewhere);
}

// A block holding Carol's public key and somebody's secret key: only Carol's key is offered, and
// Import and Import-and-Sign bring in her public key alone, never the secret key or its public
// part.
TEST_P(IncomingKeys, ImportTakesOnlyThePublicKeysListed) {
  const std::string bomb = FreshHome("bomb");
  const std::string params = bomb + "/params";
  WriteFile(params,
            std::string("Key-Type: ") +
                (version_ == GnuPG::k1 ? "RSA\nKey-Length: 1024" : "EDDSA\nKey-Curve: ed25519") +
                "\nName-Real: Secret Bomb\nName-Email: bomb@evil.test\n%no-protection\n%commit\n");
  std::string made;
  ASSERT_EQ(Gpg(version_, bomb, "--batch --gen-key '" + params + "'", &made), 0) << made;
  std::string secret;
  ASSERT_EQ(Gpg(version_, bomb,
                std::string("--batch --armor ") +
                    (HasAgent(version_) ? "--pinentry-mode loopback --passphrase '' " : "") +
                    "--export-secret-keys bomb@evil.test",
                &secret),
            0)
      << secret;
  StopAgent(bomb);
  ASSERT_NE(secret.find("-----BEGIN PGP PRIVATE KEY BLOCK-----"), std::string::npos) << secret;
  const std::string keyFile = dir_ + "/keys.asc";
  WriteFile(keyFile, "Carol's key, as mailed.\n" + ExportKey(alice_, "carol@example.com") +
                         secret.substr(secret.find("-----BEGIN")));
  const Texts carolOnly = {
      KeyLine(FirstUserId(alice_, "carol@example.com"), alice_, "carol@example.com")};
  auto ring = [&](const char* what) {
    std::string listing;
    Gpg(version_, bob_, std::string("--with-colons --fixed-list-mode ") + what, &listing);
    Texts uids;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("uid:", 0) == 0) uids.push_back(line.substr(0, line.rfind(':')));
    }
    return uids;
  };
  const Texts publicBefore = ring("--list-keys");
  const Texts secretBefore = ring("--list-secret-keys");

  UseScript(BobTypes() + "dialog 106 click 1009; click 1004\n");
  EXPECT_EQ(vp::FindKeysInFile(keyFile.c_str()), 0);
  EXPECT_EQ(ListedKeys(), carolOnly);
  EXPECT_EQ(Boxes(), Texts{"Information: " + std::string(vp::MessageString(166)) +
                           "\n\n1 public key imported."});
  EXPECT_TRUE(BobHas("carol@example.com"));
  EXPECT_FALSE(BobHas("bomb@evil.test"));
  EXPECT_NE(Gpg(version_, bob_, "--list-secret-keys bomb@evil.test"), 0);
  EXPECT_EQ(ring("--list-secret-keys"), secretBefore);
  // Carol's three user ids joined the ring, nothing else.
  Texts publicAfter = ring("--list-keys");
  EXPECT_EQ(publicAfter.size(), publicBefore.size() + 3) << testing::PrintToString(publicAfter);
  for (const std::string& uid : publicAfter)
    EXPECT_EQ(uid.find("bomb@evil.test"), std::string::npos);

  UseScript("dialog 106 click 1010; click 1004\n");
  EXPECT_EQ(vp::FindKeysInFile(keyFile.c_str()), 0);
  EXPECT_EQ(Boxes().back(), "Information: " + std::string(vp::MessageString(167)) +
                                "\n\n1 public key imported and signed.");
  EXPECT_TRUE(BobCertified("carol@example.com"));
  EXPECT_FALSE(BobHas("bomb@evil.test"));
  EXPECT_EQ(ring("--list-secret-keys"), secretBefore);
}

INSTANTIATE_TEST_SUITE_P(EveryVersion, IncomingKeys, testing::ValuesIn(kEveryGnuPG), VersionName);

}  // namespace
}  // namespace vptest
