package com.toveld.server;

import java.io.Serializable;

/** One schedule of a crawler, as {@link Crawler#addCrawlSchedule} was given it. */
public class ScheduleInfo implements Serializable {
  private static final long serialVersionUID = 1L;
  /** 0 daily, 1 weekly, 2 monthly, 3 every {@code param} minutes (<a href="doc-files/codes.html#crawl-schedules">crawl schedules</a>). */
  public int type;
  /** The day of the week or of the month, or the minutes. */
  public int param;
  /** The hour, local time. */
  public int hour;
  /** The minute. */
  public int minute;
  /** The id {@link Crawler#addCrawlSchedule} gave. */
  public int scheduleId;

  /** An empty schedule. */
  public ScheduleInfo() {}
}
