// IDatabaseCrawler: a crawler of the rows of an SQL statement: ICrawler's
// operations, then its own, in this order. DatabaseCrawlerSettings extends
// CrawlerSettings with the connection, the statement and the body type; the
// database crawler defines it.
//
// Every setter saves the ".crawler" file when the value changes. The
// password is kept protected and never handed back in clear: GetPassword
// gives "" when none is set and else a placeholder, which SetPassword
// ignores.
#pragma once

#include <cstdint>
#include <vector>

#include "crawlers/interfaces/ICrawler.h"
#include "runtime/Text.h"

namespace Toveld {

struct DatabaseCrawlerSettings;

class IDatabaseCrawler : public ICrawler {
 public:
  // Takes the settings of a new database crawler. Raises 43
  // ("InitializeDatabaseCrawler") for a null record.
  virtual void InitializeDatabaseCrawler(const DatabaseCrawlerSettings* settings) = 0;
  virtual WString GetUserName() = 0;
  virtual WString GetPassword() = 0;
  virtual WString GetConnectionString() = 0;
  virtual WString GetRootDirectory() = 0;
  virtual WString GetSql() = 0;
  virtual bool GetDeleteBeforeCrawl() = 0;
  virtual void SetUserName(const WString& user) = 0;
  virtual void SetPassword(const WString& password) = 0;
  virtual void SetConnectionString(const WString& connection) = 0;
  virtual void SetSql(const WString& sql) = 0;
  virtual void SetRootDirectory(const WString& folder) = 0;
  virtual void SetDeleteBeforeCrawl(bool value) = 0;
  // Copies the 8 statistics (kDatabaseCrawlStatistics) into `statistics`,
  // which has room for them. Raises 43 ("GetCrawlStats (Database
  // Crawler)") for a null pointer.
  virtual void GetCrawlStats(int32_t* statistics) = 0;
  // The preview: runs the statement once and gives its column names and
  // its first rows (at most 5) as texts; changes nothing. Raises 27 with
  // the database's last error text when the connection or the statement
  // fails.
  virtual void GetTestResults(std::vector<WString>& columns, std::vector<std::vector<WString>>& rows) = 0;
  virtual int32_t GetBodyType() = 0;
  virtual void SetBodyType(int32_t bodyType) = 0;
};

}  // namespace Toveld
