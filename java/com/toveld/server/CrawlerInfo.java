package com.toveld.server;

import java.io.Serializable;
import java.util.Date;

/** One crawler of a collection with its state. */
public class CrawlerInfo implements Serializable {
  private static final long serialVersionUID = 1L;
  /** The crawler's name. */
  public String name;
  /** Its status (<a href="doc-files/codes.html#crawler-status">crawler status</a>). */
  public int status;
  /** The crawler type; -1 for a crawler that could not be loaded. */
  public int type;
  /** When its last crawl started; the Date of 0 before the first. */
  public Date lastCrawlTime;
  /** When its next scheduled crawl starts; the Date of 0 when none is due. */
  public Date nextScheduledTime;

  /** An empty line. */
  public CrawlerInfo() {}
}
