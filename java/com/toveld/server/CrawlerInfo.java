package com.toveld.server;

import java.io.Serializable;
import java.util.Date;

/** One crawler of a collection with its state. */
public class CrawlerInfo implements Serializable {
  private static final long serialVersionUID = 1L;
  public String name;
  public int status;
  /** The crawler type; -1 for a crawler that could not be loaded. */
  public int type;
  public Date lastCrawlTime;
  public Date nextScheduledTime;

  public CrawlerInfo() {}
}
