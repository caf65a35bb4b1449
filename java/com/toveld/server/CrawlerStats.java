package com.toveld.server;

import java.io.Serializable;
import java.util.Date;

/**
 * The statistics of a crawler's last crawl, or of the one that runs. Each type of crawler keeps its
 * own counters, as each field says; a counter the type does not keep stays at {@link
 * #NOT_REPORTED}. A Java crawler keeps new, unchanged, changed, deleted, processed and seen, which
 * its class moves itself ({@link com.toveld.CustomCrawler#incrementNumberOfNewDocuments} and the
 * like), and errors.
 */
public class CrawlerStats implements Serializable {
  private static final long serialVersionUID = 1L;

  /** The value of a counter the crawler's type does not keep. */
  public static final int NOT_REPORTED = -1;

  /** When the crawl started. */
  public Date startTime;
  /** When it ended; the Date of 0 while it runs. */
  public Date endTime;
  /**
   * Directory: files indexed that the collection did not hold from this crawler (a full crawl
   * counts every file it indexes). Web: pages the crawl had no record of whose content is not
   * another page's, also those a robots meta tag or a "noindex:" rule keeps out of the index.
   * Database: rows that gave a document the collection took, at every crawl (a changed row, and
   * one the collection held already, count again).
   */
  public int numberOfNewDocuments = NOT_REPORTED;
  /**
   * Directory: files a smart crawl found with the time of their document. Web: pages that answered
   * "304 Not Modified" or 204, and pages whose content is what it was. Database: always 0.
   */
  public int numberOfUnchangedDocuments = NOT_REPORTED;
  /**
   * Directory: files a smart crawl found with another time, indexed again. Web: pages whose
   * content changed. Database: always 0.
   */
  public int numberOfChangedDocuments = NOT_REPORTED;
  /**
   * Directory: documents removed because their file was gone. Web: pages of the last crawl that no
   * link reached and that answered 404 or 410; their documents stay. Not kept by the database
   * crawler.
   */
  public int numberOfDeletedDocuments = NOT_REPORTED;
  /**
   * Directory: files, folders and other entries walked (not those a filter rule refuses). Web:
   * pages asked for. Database: rows read, of every run of the statement.
   */
  public int numberOfProcessedFiles = NOT_REPORTED;
  /**
   * Directory: names listed in the folders walked. Web: links waiting to be fetched, 0 once the
   * crawl has ended. Not kept by the database crawler.
   */
  public int numberOfSeenFiles = NOT_REPORTED;
  /**
   * Directory and database: documents refused as copies of a document of the collection. Web:
   * pages whose content is another page's of the same crawl.
   */
  public int numberOfDuplicateDocuments = NOT_REPORTED;
  /** Web: URLs that a filter rule or robots.txt refuses, or of another site. */
  public int numberOfRejectedUrls = NOT_REPORTED;
  /**
   * Directory: a root it cannot list, a folder, entry or file it cannot read, a document the
   * collection could not take. Web: pages that failed (404, a server error, no answer), a
   * robots.txt that answered a server error, a root it cannot reach. Database: a connection or
   * statement that fails, each row it skips or leaves a value of out (once a row). Java: an
   * exception that leaves {@code crawl}. Every type: the documents the index could not write at
   * the crawl's end (a full disk).
   */
  public int numberOfErrors = NOT_REPORTED;
  /** Web: redirects. */
  public int numberOfWarnings = NOT_REPORTED;
  /** Directory: folders walked. */
  public int numberOfDirectories = NOT_REPORTED;
  /** Directory: files no parser reads, or whose parse gives no document. */
  public int numberOfParsingErrors = NOT_REPORTED;

  /** Every counter {@link #NOT_REPORTED}. */
  public CrawlerStats() {}
}
