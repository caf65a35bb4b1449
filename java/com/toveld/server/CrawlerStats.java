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

  public Date startTime;
  public Date endTime;
  public int numberOfNewDocuments = NOT_REPORTED;
  public int numberOfUnchangedDocuments = NOT_REPORTED;
  public int numberOfChangedDocuments = NOT_REPORTED;
  public int numberOfDeletedDocuments = NOT_REPORTED;
  public int numberOfProcessedFiles = NOT_REPORTED;
  public int numberOfSeenFiles = NOT_REPORTED;
  public int numberOfDuplicateDocuments = NOT_REPORTED;
  public int numberOfRejectedUrls = NOT_REPORTED;
  public int numberOfErrors = NOT_REPORTED;
  public int numberOfWarnings = NOT_REPORTED;
  public int numberOfDirectories = NOT_REPORTED;
  public int numberOfParsingErrors = NOT_REPORTED;

  public CrawlerStats() {}
}
