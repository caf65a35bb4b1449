package com.toveld;

import com.toveld.server.AttributeInformation;
import com.toveld.server.JavaCrawlerParameterInfo;
import java.util.Date;

/**
 * The base of a crawler written in Java. A subclass with a public constructor without arguments,
 * in a jar of the server's {@code crawlers/} folder, named by a type of {@code conf/crawlers.xml},
 * is a crawler type. The server makes one object of the subclass per crawler, drives it through
 * the abstract methods and offers it the native methods below.
 *
 * <p>Errors: the natives throw {@link com.toveld.server.ServerException} (though they do not declare
 * it) with the server's message: "The crawler of this
 * Java crawler object no longer exists" once its crawler has been deleted (the counters then do
 * nothing), "The server is stopping; the request was not carried out" while the server stops, and
 * the collection's own errors for {@link #addDocument} and {@link #removeDocument}. An exception
 * that leaves {@link #crawl} ends the crawl and is written to the general log.
 */
public abstract class CustomCrawler {
  /** Owned by the server: the address of the crawler, 0 once it is gone. */
  private long peer;

  /**
   * Restores the object's own state from the file at {@code path} (the crawler's {@code
   * .crawler.properties} file), when the crawler is loaded: at the server's start and when its
   * collection opens. The file may not exist yet.
   */
  public abstract void readCrawlerInfo(String path);

  /**
   * Writes the object's own state to the file at {@code path}, when the crawler is saved: when it
   * is made and when a client changes its common settings or schedules.
   */
  public abstract void writeCrawlerInfo(String path);

  /**
   * The crawl, on a thread of its own: adds, removes and counts documents, calls {@link
   * #continueCrawl()} often and returns once it is false. {@code smartRecrawl}: only what changed
   * since the last crawl ({@link #getLastCrawlTime}).
   */
  public abstract void crawl(boolean smartRecrawl);

  /**
   * The attributes the crawler's documents carry, declared in the collection with the crawler (a
   * dimension where {@code topicId} is not 0).
   */
  public abstract AttributeInformation[] getAttributes();

  /** The parameters the crawler offers its clients ({@link com.toveld.server.JavaCrawler#getParameterInfo}). */
  public abstract JavaCrawlerParameterInfo[] getParameters();

  /**
   * Sets the named parameters, pair by pair ({@link com.toveld.server.JavaCrawler#setParameterValues});
   * the change is saved only by the next {@link #writeCrawlerInfo}.
   */
  public abstract void setParameters(String[] names, String[] values);

  /**
   * The crawler's status: 0 stopped, 1 running, 2 paused, 3 stopping, 4 shutting down (<a
   * href="server/doc-files/codes.html#crawler-status">crawler status</a>).
   */
  public native int getStatus();

  /** The crawler's name. */
  public native String getName();

  /**
   * When the crawler's last crawl that ran to its end started, the same after a restart of the
   * server; a crawl ended by a stop or by an exception keeps the earlier one; the Date of 0 before
   * the first. A crawl that selects what changed since this time selects what changed while that
   * crawl ran and what a stopped crawl did not reach.
   */
  public native Date getLastCrawlTime();

  /** The crawler's type, 100 to 199. */
  public native int getType();

  /** The crawler's default language (<a href="server/doc-files/codes.html#languages">languages</a>). */
  public native int getDefaultLanguage();

  /** The crawler's default character encoding (<a href="server/doc-files/codes.html#character-encodings">character encodings</a>). */
  public native int getDefaultCharacterEncoding();

  /**
   * Adds the document to the crawler's collection (it needs a "__url"; the server adds
   * "__crawler"); a document of a URL already indexed replaces it. An accepted document is the
   * collection's from then on: the object starts a new, empty document at its next call.
   */
  public native void addDocument(DocumentBase document);

  /** Counts a new document in the crawl's statistics. */
  public native void incrementNumberOfNewDocuments();

  /** Counts an unchanged document in the crawl's statistics. */
  public native void incrementNumberOfUnchangedDocuments();

  /** Counts a deleted document in the crawl's statistics. */
  public native void incrementNumberOfDeletedDocuments();

  /** Counts a changed document in the crawl's statistics. */
  public native void incrementNumberOfChangedDocuments();

  /** Counts a processed file in the crawl's statistics. */
  public native void incrementNumberOfProcessedDocuments();

  /** Counts {@code count} seen files in the crawl's statistics. */
  public native void incrementNumberOfSeenDocuments(int count);

  /** Removes the document whose "__url" is {@code url} as written (not one whose URL differs in letter case). */
  public native void removeDocument(String url);

  /**
   * Waits while the crawler is paused; false once it is stopped, stopping or the server stops,
   * when {@link #crawl} should return.
   */
  public native boolean continueCrawl();

  /**
   * The file parsed by the parser that {@code conf/parsers.xml} gives its extension, in the
   * crawler's default language and encoding; null when it cannot be parsed.
   */
  public native DocumentBase parseDocument(String fileName);

  /**
   * The bytes parsed by the parser of the MIME type, in the encoding and the language given (<a
   * href="server/doc-files/codes.html">numeric codes</a>); null when they cannot be parsed. The
   * encoding is a default, as a crawler's is: a byte-order mark, UTF-16 or valid UTF-8 in the
   * bytes, or an HTML page's own declaration come first. At most the first 32 MiB are parsed.
   */
  public native DocumentBase parseDocument(byte[] data, int characterEncoding, String mimeType, int language);
}
