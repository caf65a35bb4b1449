package com.toveld.test;

import com.toveld.server.CrawlerStats;
import com.toveld.server.ScheduleInfo;

/** A crawler wrapper class whose natives a test binds after the server's own classes. */
public class LaterCrawler {
  private long peer;

  public LaterCrawler() {}

  public native String getName();

  public native CrawlerStats getCrawlerStats();

  public native ScheduleInfo[] getScheduledTimes();
}
