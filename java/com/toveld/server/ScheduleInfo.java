package com.toveld.server;

import java.io.Serializable;

/** One schedule of a crawler, as {@link Crawler#addCrawlSchedule} was given it. */
public class ScheduleInfo implements Serializable {
  private static final long serialVersionUID = 1L;
  /** 0 daily, 1 weekly, 2 monthly, 3 every {@code param} minutes. */
  public int type;
  public int param;
  public int hour;
  public int minute;
  /** The id {@link Crawler#addCrawlSchedule} gave. */
  public int scheduleId;

  public ScheduleInfo() {}
}
