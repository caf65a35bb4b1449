package com.toveld.server;

import java.io.Serializable;
import java.util.Date;

/** What a collection holds, at the time it was asked. */
public class CollectionStatistics implements Serializable {
  private static final long serialVersionUID = 2L;

  /** The live documents of every language. */
  public int numberOfDocuments;
  /** The partitions. */
  public int numberOfPartitions;
  /** The segments on disk, over every partition. */
  public int numberOfSegments;
  /**
   * The bytes of the index on disk: the segment files of every partition and their lists. The
   * other files of the collection's folder (its log, settings, crawlers' states and page caches)
   * do not count.
   */
  public long indexSize;
  /** When the latest document was added; the date of 0 (1970-01-01) without documents. */
  public Date lastDocumentModificationTime;
  /** When the latest crawl of the collection's crawlers ended; the date of 0 when none has. */
  public Date lastCrawlTime;

  /** Empty statistics. */
  public CollectionStatistics() {}
}
