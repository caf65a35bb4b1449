package com.toveld.server;

import java.io.Serializable;

/** What a test run of a database crawler's query gave: its columns and its first rows, as text. */
public class DatabaseCrawlerTestResults implements Serializable {
  private static final long serialVersionUID = 1L;

  /** The column names, in column order. */
  public String[] columns;

  /** One element per row, each the row's values in column order. */
  public String[][] data;

  /** Empty results. */
  public DatabaseCrawlerTestResults() {}
}
