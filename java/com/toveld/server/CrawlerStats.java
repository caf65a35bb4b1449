package com.toveld.server;

import java.io.Serializable;
import java.util.Date;

/**
 * The statistics of a crawler's last crawl. Each kind of crawler reports its own counters; a
 * counter the kind does not keep stays at {@link #NOT_REPORTED}.
 */
public class CrawlerStats implements Serializable {
  private static final long serialVersionUID = 1L;

  /** The value of a counter the crawler's kind does not keep. */
  public static final int NOT_REPORTED = -1;

  /** When the crawl started. */
  public Date startTime;
  /** When it ended; the Date of 0 while it runs. */
  public Date endTime;
  /** Documents added that were not indexed before. */
  public int numberOfNewDocuments = NOT_REPORTED;
  /** Documents found unchanged since the last crawl. */
  public int numberOfUnchangedDocuments = NOT_REPORTED;
  /** Documents changed since the last crawl and indexed again. */
  public int numberOfChangedDocuments = NOT_REPORTED;
  /** Documents removed because their source vanished. */
  public int numberOfDeletedDocuments = NOT_REPORTED;
  /** Files, pages or rows processed. */
  public int numberOfProcessedFiles = NOT_REPORTED;
  /** Files, pages or rows seen. */
  public int numberOfSeenFiles = NOT_REPORTED;
  /** Documents refused as duplicates of an indexed one. */
  public int numberOfDuplicateDocuments = NOT_REPORTED;
  /** URLs refused by the filter rules or robots.txt. */
  public int numberOfRejectedUrls = NOT_REPORTED;
  /**
   * Failures: a root that cannot be reached, a file that cannot be read, documents the index could
   * not write at the crawl's end (a full disk), ...
   */
  public int numberOfErrors = NOT_REPORTED;
  /** Warnings. */
  public int numberOfWarnings = NOT_REPORTED;
  /** Folders walked. */
  public int numberOfDirectories = NOT_REPORTED;
  /** Files or pages the parser could not read. */
  public int numberOfParsingErrors = NOT_REPORTED;

  /** Every counter {@link #NOT_REPORTED}. */
  public CrawlerStats() {}
}
