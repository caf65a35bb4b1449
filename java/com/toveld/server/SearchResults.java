package com.toveld.server;

import java.io.Serializable;

/** The results of one search. */
public class SearchResults implements Serializable {
  private static final long serialVersionUID = 1L;

  /** One returned document. */
  public static class Result implements Serializable {
    private static final long serialVersionUID = 1L;

    /** One attribute value of the document. */
    public static class DocAttribute implements Serializable {
      private static final long serialVersionUID = 1L;
      public String name;
      /** A String (type 0), an Integer (type 1) or a java.util.Date (type 2). */
      public Object value;
      public int type;

      public DocAttribute() {}
    }

    public double score;
    public String[] passage;
    public DocAttribute[] attributes;
    public int hitCount;

    public Result() {}
  }

  /** One dimension value with its number of documents. */
  public static class TopicInformation implements Serializable {
    private static final long serialVersionUID = 1L;
    public String name;
    public int topicId;
    public int documentCount;

    public TopicInformation() {}
  }

  /** All documents found, of which {@code results} holds the requested ones. */
  public int numberOfResults;
  public Result[] results;
  public String[] relatedWords;
  public String[] queryWords;
  /** The query as a filter for a search within these results. */
  public String query;
  /** The spell-corrected query with its markup; "" without correction. */
  public String spellCorrected;
  public String spellCorrectedNoMarkup;
  /** Per dimension, in the order of {@code topicNames}; null without topics. */
  public TopicInformation[][] topicsResults;
  public TopicInformation[][] topicsSelected;
  public String[] topicNames;
  /** The words of each cluster; null without clusters. */
  public String[][] clusters;

  public SearchResults() {}
}
