// The web crawler's settings: defaults, setters, its part of the
// ".crawler" file in every version it reads, and the protected proxy
// password.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "crawlers/CrawlerManager.h"
#include "crawlers/base/StoredSecret.h"
#include "crawlers/web/WebCrawlerImpl.h"
#include "crawlers/web/WebCrawlerTestTransport.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ErrorMessagesFile.h"
#include "runtime/FSDirectory.h"
#include "runtime/Utf8.h"
#include "tests/crawlers/base/TestCrawler.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/ServerTree.h"
#include "tests/support/StreamBytes.h"
#include "tests/support/TempFolder.h"

namespace Toveld {
namespace {

using Testing::ErrorCodeOf;
using Testing::TestCrawlerCollection;

// These tests look at a crawler's settings from three sides: the getters, the bytes of
// "web.crawler" in a temporary folder, and a second crawler loaded from those bytes. Create goes
// through the settings record, and Load reads back whatever is on disk, whether a setter saved it
// or WriteFile planted it. Planted files are built from CommonPart and WebPart, whose fields are
// known by position alone, so the order of their writes is the format. The password here is
// searched for in saved files, log lines and error messages, where it must not appear in plain
// form.
const WString kPassword = u"Pr0xySecret";

class WebCrawlerSettingsTest : public ::testing::Test {
 protected:
  Ref<WebCrawlerImpl> Create(const WebCrawlerSettings& settings) {
    Ref<ICrawler> crawler = WebCrawlerImpl::CreateFromSettings(&settings, &collection);
    // The new Ref keeps the object alive once the local one is gone, and the cast relies on
    // CreateFromSettings making a WebCrawlerImpl.
    return Ref<WebCrawlerImpl>(static_cast<WebCrawlerImpl*>(crawler.get()));
  }
  // Restores "web" from its file as the registry does.
  Ref<WebCrawlerImpl> Load() {
    Ref<InputStream> in = collection.directory->OpenInput(u"web.crawler");
    // The type id has to be taken off the stream first, because InitializeFromStream starts at the
    // common part behind it.
    EXPECT_EQ(in->ReadVInt(), 0u);
    Ref<WebCrawlerImpl> crawler = MakeRef<WebCrawlerImpl>(&collection);
    crawler->InitializeFromStream(in);
    return crawler;
  }
  std::string FileBytes() { return ReadWholeFile(folder.Child("web.crawler")); }
  void WriteFile(const ByteVector& bytes) {
    WriteWholeFile(folder.Child("web.crawler"), std::string(bytes.begin(), bytes.end()));
  }
  // Looks for the secret both as UTF-8 and as UTF-16 with the low byte first: "P" is sought as 50
  // and as 50 00. An empty secret would be found in any bytes, so pass a real one.
  static bool Holds(const std::string& bytes, const WString& secret) {
    std::string utf16;
    for (const WChar unit : secret) {
      utf16.push_back(static_cast<char>(unit & 0xFF));
      utf16.push_back(static_cast<char>(unit >> 8));
    }
    return bytes.find(ToUtf8String(secret)) != std::string::npos || bytes.find(utf16) != std::string::npos;
  }

  ScopedServerTree tree;
  TempFolder folder;
  // Built from the folder's path, so it must be declared after the folder; it is then also
  // destroyed before it.
  TestCrawlerCollection collection{folder.WidePath()};
};

// The type id and the common part of a ".crawler" file for "web".
ByteVector CommonPart() {
  return BytesWrittenBy([](OutputStream& out) {
    // The type id, which Load reads itself before it hands the stream on.
    out.WriteVInt(0);
    out.WriteVInt(7);
    out.WriteString(u"web");
    out.WriteVInt(3);  // DefaultLanguage
    out.WriteVInt(0);  // OptimizeAfterCrawl
    out.WriteVInt(0);  // last crawl time
    out.WriteVInt(0);  // documents removed
    out.WriteVInt(0);  // schedules
    out.WriteVInt(13);
    out.WriteVInt(1);
  });
}

void WriteBytes(OutputStream& out, const std::string& bytes) {
  out.WriteVInt(static_cast<uint32_t>(bytes.size()));
  out.WriteBytes(bytes.data(), bytes.size());
}

void WriteLegacyWide(OutputStream& out, const WString& text) {
  // The length counts UTF-16 units, not bytes: "proxyuser" becomes the count 9 and then 18 bytes,
  // low byte first.
  out.WriteVInt(static_cast<uint32_t>(text.size()));
  for (const WChar unit : text) {
    out.WriteByte(static_cast<uint8_t>(unit & 0xFF));
    out.WriteByte(static_cast<uint8_t>(unit >> 8));
  }
}

// A web part of `version` (3 or 4 carry filter rules; 3 legacy proxy
// strings).
ByteVector WebPart(uint32_t version) {
  return BytesWrittenBy([version](OutputStream& out) {
    out.WriteVInt(version);
    WriteBytes(out, "http://example.com/");
    // The rules stand between the root and the flags, so a reader that missed them in a version 3
    // or 4 file would take their count for the first flag.
    if (version < 5) {
      out.WriteVInt(2);
      WriteBytes(out, "disallow:*private*");
      WriteBytes(out, "allow:http://example.com/*");
    }
    out.WriteVInt(0);  // CGI
    out.WriteVInt(1);  // query
    WriteBytes(out, "Agent/1");
    // The tests read back 4 as the simultaneous connections, 5 as the retries and 2 as the sleep
    // between requests; all differ from the defaults, so a field read from the wrong place shows.
    for (const uint32_t value : {4u, 5u, 30u, 2u}) out.WriteVInt(value);
    out.WriteVInt(1);  // IgnoreRobotsTxt
    out.WriteVInt(0);
    out.WriteVInt(7);  // IndexSSL: any value but 0
    WriteBytes(out, "proxy.example.com");
    if (version < 4) {
      WriteLegacyWide(out, u"proxyuser");
      WriteLegacyWide(out, kPassword);
    } else {
      out.WriteString(u"proxyuser");
      // Written in plain form in each version built here, so loading has to accept a password that
      // was never protected.
      out.WriteString(kPassword);
    }
    out.WriteVInt(1);
    out.WriteVInt(1);
    // Read back as the hops allowed from the root.
    out.WriteVInt(9);
    out.WriteVInt(1);
  });
}

TEST_F(WebCrawlerSettingsTest, ANewCrawlerHasTheDefaultsAndItsFileAtOnce) {
  // The manager is one shared instance, so it is reset before the test and again at its end to
  // keep crawlers from leaking between tests.
  CrawlerManager::Instance().ResetForTesting();
  Ref<ICrawler> made = CrawlerManager::Instance().CreateCrawler(0, u"web", &collection);
  auto* crawler = dynamic_cast<IWebCrawler*>(made.get());
  ASSERT_NE(crawler, nullptr);
  EXPECT_EQ(crawler->GetType(), 0);
  // No setter has been called yet, so creation itself must have saved the file.
  EXPECT_TRUE(collection.directory->FileExists(u"web.crawler"));
  EXPECT_EQ(crawler->GetRootURL(), "http://");
  EXPECT_EQ(crawler->GetAgentName(), "Toveld_Spider");
  EXPECT_TRUE(crawler->GetDisallowURLsToCGI());
  EXPECT_TRUE(crawler->GetDisallowURLsWithQuery());
  EXPECT_FALSE(crawler->GetDisallowFrontPageDirs());
  EXPECT_FALSE(crawler->GetFilterLotusDominoLinks());
  EXPECT_EQ(crawler->GetMaxSimultaneousConnections(), 1);
  EXPECT_EQ(crawler->GetNumberOfRetries(), 1);
  EXPECT_EQ(crawler->GetHTTPConnectionTimeout(), 20);
  EXPECT_EQ(crawler->GetSleepTimeBetweenRequests(), 0);
  EXPECT_FALSE(crawler->GetIgnoreRobotsTxt());
  EXPECT_FALSE(crawler->GetIgnoreDocumentDirectives());
  EXPECT_FALSE(crawler->GetIndexSSL());
  // The largest int32_t, which in practice means no limit.
  EXPECT_EQ(crawler->GetMaxHopsFromRoot(), 2147483647);
  EXPECT_FALSE(crawler->GetManuallyDeleteOldDocuments());
  EXPECT_EQ(crawler->GetPathToDB(), folder.WidePath() + u"/web.db");
  // Filled with -1 so that a slot GetCrawlStats leaves untouched would differ from the 0 expected
  // of a crawler that has not run.
  std::vector<int32_t> stats(12, -1);
  crawler->GetCrawlStats(stats.data());
  EXPECT_EQ(stats, std::vector<int32_t>(12, 0));
  // The attributes it sets, under its name.
  for (const WString name : {u"__uri", u"__crawler", u"__modified", u"__title", u"__url"}) {
    Ref<AttributeDefinition> definition;
    EXPECT_TRUE(collection.attributes.FindAttribute(name, definition)) << ToUtf8String(name);
  }
  CrawlerManager::Instance().ResetForTesting();
}

TEST_F(WebCrawlerSettingsTest, RootUrlsGainTheSchemeOthersAreRefusedAndAnUnchangedValueWritesNothing) {
  Ref<WebCrawlerImpl> crawler = Create(WebCrawlerSettings(u"web"));
  struct Case {
    std::string given;
    std::string held;
  };
  for (const Case& c : {Case{"www.example.com/", "http://www.example.com/"}, Case{"HTTP://x", "HTTP://x"},
                        Case{"localhost:8080/a", "http://localhost:8080/a"},
                        Case{"127.0.0.1:8080/", "http://127.0.0.1:8080/"}, Case{"user:pw@x/", "http://user:pw@x/"},
                        Case{"http://y/", "http://y/"}}) {
    crawler->SetRootURL(c.given);
    EXPECT_EQ(crawler->GetRootURL(), c.held);
    // Loading after each call shows that the setter saves by itself, with no separate save step.
    EXPECT_EQ(Load()->GetRootURL(), c.held);
  }
  // The crawl fetches http pages only: a root of another scheme is refused
  // with its scheme named, and nothing changes, in memory or in the file.
  LoadErrorMessages(*MakeFSDirectory(WidenLatin1(TOVELD_BIN_DIR), false));
  for (const std::string root : {"https://127.0.0.1:23504/index.html", "HTTPS://x/", "ftp://files/", "file:///srv/",
                                  "javascript:void(0)", "data:text/html,<p>x</p>"}) {
    WString message;
    EXPECT_EQ(ErrorCodeOf([&] { crawler->SetRootURL(root); }, &message), kErrorUnsupportedRootScheme) << root;
    const std::string scheme = root.substr(0, root.find(':'));
    EXPECT_EQ(message, UTF8ToWide("The root URL " + root + " cannot be crawled: its scheme is " + scheme +
                                  ", and the web crawler fetches only http:// pages"));
    EXPECT_EQ(crawler->GetRootURL(), "http://y/");
    EXPECT_EQ(Load()->GetRootURL(), "http://y/");
    // The same check guards creation, and it must come before the first save, or a refused crawler
    // would leave "secure.crawler" behind.
    WebCrawlerSettings settings(u"secure");
    settings.RootURL = root;
    EXPECT_EQ(ErrorCodeOf([&] { WebCrawlerImpl::CreateFromSettings(&settings, &collection); }),
              kErrorUnsupportedRootScheme);
    EXPECT_FALSE(collection.directory->FileExists(u"secure.crawler"));
  }
  // A root that no browser could open is refused with the reason.
  const struct {
    const char* root;
    const char* reason;
  } unusable[] = {
      {"//host/", "it names no host; a root is written as http://host/path"},
      {"/index.html", "it names no host; a root is written as http://host/path"},
      {"http://", "it names no host"},
      {"http://exa mple.org/", "its host holds the character of code 32, which no host name may hold"},
      {"x.org:99999/", "its port 99999 is beyond 65535"},
  };
  for (const auto& c : unusable) {
    WString message;
    EXPECT_EQ(ErrorCodeOf([&] { crawler->SetRootURL(c.root); }, &message), kErrorBadRootUrl) << c.root;
    // The root is quoted as given, without the scheme that would be added: "x.org:99999/" stays as
    // it is in the message.
    EXPECT_EQ(message, UTF8ToWide(std::string("The root URL ") + c.root + " cannot be crawled: " + c.reason));
    EXPECT_EQ(Load()->GetRootURL(), "http://y/");
  }
  // Setting the held value leaves the file alone: a deleted file stays gone.
  ASSERT_TRUE(collection.directory->DeleteFile(u"web.crawler"));
  // The root is the one held since the loop above, and the next two values are the defaults, so
  // none of the three calls changes anything.
  crawler->SetRootURL("http://y/");
  crawler->SetAgentName("Toveld_Spider");
  crawler->SetMaxHopsFromRoot(2147483647);
  EXPECT_FALSE(collection.directory->FileExists(u"web.crawler"));
  // A real change saves even though the file is gone, which proves that the calls before it were
  // skipped and not merely failing to write.
  crawler->SetMaxHopsFromRoot(3);
  EXPECT_TRUE(collection.directory->FileExists(u"web.crawler"));
}

TEST(WebCrawlerNullArgumentTest, NullRecordsAndArraysRaise43) {
  // The checks on the message need the texts loaded, since they look for the name of the refusing
  // method in it.
  LoadErrorMessages(*MakeFSDirectory(WidenLatin1(TOVELD_BIN_DIR), false));
  TempFolder folder;
  TestCrawlerCollection collection(folder.WidePath());
  const WebCrawlerSettings settings(u"web");
  Ref<ICrawler> made = WebCrawlerImpl::CreateFromSettings(&settings, &collection);
  auto* crawler = static_cast<WebCrawlerImpl*>(made.get());
  WString message;
  EXPECT_EQ(ErrorCodeOf([&] { crawler->InitializeWebCrawler(nullptr); }, &message), kErrorNullArgument);
  EXPECT_NE(message.find(u"InitializeWebCrawler"), WString::npos);
  EXPECT_EQ(ErrorCodeOf([&] { crawler->GetCrawlStats(nullptr); }, &message), kErrorNullArgument);
  EXPECT_NE(message.find(u"GetCrawlStats (Web Crawler)"), WString::npos);
}

TEST_F(WebCrawlerSettingsTest, SettingsSurviveASaveAndLoad) {
  WebCrawlerSettings settings(u"web");
  settings.RootURL = "http://example.com/";
  settings.DisallowFrontPageDirs = true;
  settings.AgentName = "Agent/2";
  settings.HTTPConnectionTimeout = 7;
  settings.ProxyName = "proxy";
  settings.ProxyUserName = u"user";
  settings.ProxyPassword = kPassword;
  settings.MaxHopsFromRoot = 4;
  // The crawler is dropped at once, so what follows can only come from the file.
  Create(settings);
  EXPECT_FALSE(Holds(FileBytes(), kPassword));
  Ref<WebCrawlerImpl> loaded = Load();
  EXPECT_EQ(loaded->GetRootURL(), "http://example.com/");
  EXPECT_TRUE(loaded->GetDisallowFrontPageDirs());
  EXPECT_EQ(loaded->GetAgentName(), "Agent/2");
  EXPECT_EQ(loaded->GetHTTPConnectionTimeout(), 7);
  EXPECT_EQ(loaded->GetProxyName(), "proxy");
  EXPECT_EQ(loaded->GetProxyUserName(), u"user");
  // The getter gives an empty text although a password was set and saved, while the user name
  // beside it is handed out.
  EXPECT_EQ(loaded->GetProxyPassword(), u"");
  EXPECT_EQ(loaded->GetMaxHopsFromRoot(), 4);
}

TEST_F(WebCrawlerSettingsTest, OlderFilesLoadHandOverTheirRulesAndAreSavedAsVersion5) {
  for (const uint32_t version : {3u, 4u}) {
    SCOPED_TRACE(version);
    const ByteVector common = CommonPart();
    WriteFile(Concat({common, WebPart(version)}));
    Ref<WebCrawlerImpl> crawler = Load();
    // The rules come back in file order, and "web.conf" now exists beside the crawler's own file.
    EXPECT_EQ(crawler->GetURLFilters(),
              (std::vector<std::string>{"disallow:*private*", "allow:http://example.com/*"}));
    EXPECT_TRUE(collection.directory->FileExists(u"web.conf"));
    EXPECT_EQ(crawler->GetRootURL(), "http://example.com/");
    EXPECT_FALSE(crawler->GetDisallowURLsToCGI());
    EXPECT_EQ(crawler->GetAgentName(), "Agent/1");
    EXPECT_EQ(crawler->GetNumberOfRetries(), 5);
    EXPECT_EQ(crawler->GetSleepTimeBetweenRequests(), 2);
    EXPECT_TRUE(crawler->GetIgnoreRobotsTxt());
    // The file holds 7 here, so the flag is read as "not 0" and not as "equals 1".
    EXPECT_TRUE(crawler->GetIndexSSL());
    EXPECT_EQ(crawler->GetProxyUserName(), u"proxyuser");
    EXPECT_EQ(crawler->GetMaxHopsFromRoot(), 9);
    EXPECT_TRUE(crawler->GetManuallyDeleteOldDocuments());

    // The plain password of the old file is written protected.
    crawler->SetNumberOfRetries(6);
    const std::string saved = FileBytes();
    EXPECT_FALSE(Holds(saved, kPassword));
    EXPECT_NE(saved.find("VFZEUA"), std::string::npos);  // Base64 of the blob's magic
    ASSERT_GT(saved.size(), common.size());
    // The web part's version is the first byte behind the common part. This index works only while
    // the saved common part is as long as the one planted, and while the version fits one byte.
    EXPECT_EQ(static_cast<uint8_t>(saved[common.size()]), kWebCrawlerFileVersion);
    EXPECT_EQ(Load()->GetNumberOfRetries(), 6);
  }
}

TEST_F(WebCrawlerSettingsTest, AWebPartCutShortKeepsWhatWasReadAndDefaultsTheRest) {
  const ByteVector full = WebPart(5);
  // Version, root (1 + 19 bytes), the two flags and the agent (1 + 7).
  const ByteVector cut(full.begin(), full.begin() + 1 + 20 + 2 + 8 + 1);
  WriteFile(Concat({CommonPart(), cut}));
  Ref<WebCrawlerImpl> crawler = Load();
  EXPECT_EQ(crawler->GetRootURL(), "http://example.com/");
  EXPECT_EQ(crawler->GetAgentName(), "Agent/1");
  EXPECT_EQ(crawler->GetMaxSimultaneousConnections(), 4);
  EXPECT_EQ(crawler->GetNumberOfRetries(), 1);
  EXPECT_EQ(crawler->GetHTTPConnectionTimeout(), 20);
  EXPECT_EQ(crawler->GetMaxHopsFromRoot(), 2147483647);
  EXPECT_EQ(crawler->GetDefaultLanguage(), 3);
}

TEST_F(WebCrawlerSettingsTest, APasswordUnderAnotherKeyReadsEmptyWithOneLineThatHidesIt) {
  const WString stored = ProtectStoredSecret(kPassword, u"web");
  EXPECT_FALSE(Holds(ToUtf8String(stored), kPassword));
  EXPECT_EQ(ReadStoredSecret(stored, u"web"), kPassword);
  // Text that is not in the protected form passes through unchanged, which is how the plain
  // passwords of older files still load.
  EXPECT_EQ(ReadStoredSecret(u"plain old", u"web"), u"plain old");
  EXPECT_EQ(ProtectStoredSecret(u"", u"web"), u"");

  struct stat status {};
  ASSERT_EQ(stat(DataProtectionKeyPath().c_str(), &status), 0);
  // Only the owner may read or write the key file.
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  ASSERT_EQ(unlink(DataProtectionKeyPath().c_str()), 0);
  // Called for its side effect: with the key file gone, it makes a new key, under which the
  // earlier text can no longer be opened.
  ProtectStoredSecret(u"new key", u"web");
  CapturingLogSink log;
  {
    // The sink covers this one read, so the single line counted below belongs to it.
    LogSinkScope scope(&log);
    EXPECT_EQ(ReadStoredSecret(stored, u"web"), u"");
  }
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, 1);
  EXPECT_NE(log.Lines()[0].text.find("web"), std::string::npos);
  EXPECT_FALSE(Holds(log.Lines()[0].text, kPassword));
}

TEST_F(WebCrawlerSettingsTest, AnUnusableKeyFileRaises75AndKeepsTheOldFile) {
  WebCrawlerSettings settings(u"web");
  Ref<WebCrawlerImpl> crawler = Create(settings);
  const std::string before = FileBytes();
  // Spoiled only after the crawler was created, so that a good file exists to compare with.
  WriteWholeFile(DataProtectionKeyPath(), "not a key");
  WString message;
  EXPECT_EQ(ErrorCodeOf([&] { crawler->SetProxyPassword(kPassword); }, &message), kErrorDataProtectionKey);
  EXPECT_FALSE(Holds(ToUtf8String(message), kPassword));
  // The password has to be protected before the old file is touched; otherwise the failure would
  // leave it damaged or cut short.
  EXPECT_EQ(FileBytes(), before);
}

// A transport that answers every URL with 404 and counts its use.
class CountingTransport final : public WebCrawlerTransport {
 public:
  bool Open(bool, Ref<Directory>, const WString&, const std::string&, int32_t) override {
    ++opens;
    return true;
  }
  void Close(bool) override {}
  HttpReply Fetch(const std::string& url, int32_t) override {
    // Kept in the order of the requests, so the first entry shows what the crawl asked for first.
    fetched.push_back(url);
    HttpReply reply;
    reply.status = 404;
    return reply;
  }

  int opens = 0;
  std::vector<std::string> fetched;
};

TEST_F(WebCrawlerSettingsTest, AStoredTestRootCrawlsThroughTheInstalledTestTransportOnly) {
  ByteVector part = BytesWrittenBy([](OutputStream& out) {
    // Only the version and the root are written; the other settings take their defaults, as in any
    // part cut short.
    out.WriteVInt(5);
    WriteBytes(out, "__ToveldTest://site/");
  });
  const auto waitStopped = [](WebCrawlerImpl& crawler) {
    // Polls once a millisecond for up to 10000 rounds, about ten seconds, so a crawl that hangs
    // fails the test instead of blocking it.
    for (int i = 0; i < 10000 && crawler.GetStatus() != CRAWLER_STOPPED; ++i) usleep(1000);
    return crawler.GetStatus() == CRAWLER_STOPPED;
  };
  // None installed: the crawl ends at once.
  WriteFile(Concat({CommonPart(), part}));
  Ref<WebCrawlerImpl> crawler = Load();
  EXPECT_EQ(crawler->GetRootURL(), "__ToveldTest://site/");
  crawler->Start(false);
  ASSERT_TRUE(waitStopped(*crawler));
  // No statistics are written when the crawl had no transport to run through.
  EXPECT_FALSE(collection.directory->FileExists(u"web.stats"));

  CountingTransport transport;
  SetWebCrawlerTestTransport(&transport);
  Ref<WebCrawlerImpl> tested = Load();
  tested->Start(false);
  // Kept in a variable and asserted only after the transport is uninstalled: an ASSERT here would
  // return early and leave the crawler code pointing at a destroyed local.
  const bool stopped = waitStopped(*tested);
  SetWebCrawlerTestTransport(nullptr);
  ASSERT_TRUE(stopped);
  EXPECT_EQ(transport.opens, 1);
  ASSERT_FALSE(transport.fetched.empty());
  // The root as stored; it is no URL of a site, so there is no robots.txt
  // to ask for first.
  EXPECT_EQ(transport.fetched[0], "__ToveldTest://site/");
  // Written even though the root was answered with 404.
  EXPECT_TRUE(collection.directory->FileExists(u"web.stats"));
}

}  // namespace
}  // namespace Toveld
