package com.toveld.server;

import java.io.Serializable;

/** The results of one search ({@link Collection#search}). */
public class SearchResults implements Serializable {
  private static final long serialVersionUID = 1L;

  /** One returned document. */
  public static class Result implements Serializable {
    private static final long serialVersionUID = 1L;

    /** One attribute value of the document. */
    public static class DocAttribute implements Serializable {
      private static final long serialVersionUID = 1L;
      /** The attribute's name; reserved ones begin with "__" ("__title", "__url", ...). */
      public String name;
      /**
       * A String (type 0), an Integer (type 1) or a java.util.Date (type 2). A String is plain data
       * as the document gave it (a client that shows it in HTML escapes it); in a file's path
       * ("__url", "__raw_url", a text file's "__title") each byte of the name that is not UTF-8 is
       * the char U+DC80 + the byte.
       */
      public Object value;
      /** 0 string, 1 integer, 2 time (<a href="doc-files/codes.html#attribute-types">attribute types</a>). */
      public int type;

      /** An empty value. */
      public DocAttribute() {}
    }

    /** The document's score: higher is a better match. */
    public double score;
    /**
     * The document's best passages, as HTML: the text is escaped ({@code &amp;}, {@code &lt;},
     * {@code &gt;}, {@code &quot;}, {@code &#39;}), and the marks of the query words ({@code <span
     * class='qword'>}) and, when the query asks for related words, of those ({@code <span
     * class='rword'>}) are its only markup.
     */
    public String[] passage;
    /** The attributes returned with results. */
    public DocAttribute[] attributes;
    /** How often the query's words occur in the document. */
    public int hitCount;

    /** An empty result. */
    public Result() {}
  }

  /** One dimension value with its number of documents. */
  public static class TopicInformation implements Serializable {
    private static final long serialVersionUID = 1L;
    /** The value. */
    public String name;
    /** The value's id, which {@link Query#topicFilters} selects by. */
    public int topicId;
    /** The documents of the value. */
    public int documentCount;

    /** An empty value. */
    public TopicInformation() {}
  }

  /**
   * All documents found, of which {@code results} holds the requested ones; an estimate past the
   * hits a search keeps, unless the collection counts exactly ({@link
   * Collection#getAllowEstimatedResultCount}).
   */
  public int numberOfResults;
  /** The returned documents, from the requested start, best first (or in the requested order). */
  public Result[] results;
  /** Words typical of the best results that the query did not name (collections that want related words). */
  public String[] relatedWords;
  /** The words the query searched for, its expansions included. */
  public String[] queryWords;
  /** The query as a filter for a search within these results. */
  public String query;
  /** The spell-corrected query with its markup; "" without correction. */
  public String spellCorrected;
  /** The spell-corrected query as plain text; "" without correction. */
  public String spellCorrectedNoMarkup;
  /** Per dimension, in the order of {@code topicNames}; null without topics. */
  public TopicInformation[][] topicsResults;
  /** The selected values per dimension, in the order of {@code topicNames}; null without a selection. */
  public TopicInformation[][] topicsSelected;
  /** The names of the dimensions. */
  public String[] topicNames;
  /** The words of each cluster; null without clusters. */
  public String[][] clusters;

  /** Empty results. */
  public SearchResults() {}
}
