package com.toveld;

import com.toveld.server.AttributeInformation;
import com.toveld.server.JavaCrawlerParameterInfo;
import java.util.Date;

/**
 * The base of a crawler written in Java. The server makes one object of the
 * subclass per crawler, drives it through the abstract methods and offers it
 * the native methods below. Once its crawler has been deleted the natives
 * throw ServerException (the counters do nothing).
 */
public abstract class CustomCrawler {
  /** Owned by the server: the address of the crawler, 0 once it is gone. */
  private long peer;

  /** Restores the object's own state from the file at {@code path}. */
  public abstract void readCrawlerInfo(String path);

  /** Writes the object's own state to the file at {@code path}. */
  public abstract void writeCrawlerInfo(String path);

  /** The crawl; it polls {@link #continueCrawl()} and ends when that is false. */
  public abstract void crawl(boolean smartRecrawl);

  /** The attributes the crawler's documents carry. */
  public abstract AttributeInformation[] getAttributes();

  /** The parameters the crawler offers its clients. */
  public abstract JavaCrawlerParameterInfo[] getParameters();

  /** Sets the named parameters, pair by pair. */
  public abstract void setParameters(String[] names, String[] values);

  /** 0 stopped, 1 running, 2 paused, 3 stopping, 4 shutting down. */
  public native int getStatus();

  public native String getName();

  public native Date getLastCrawlTime();

  public native int getType();

  public native int getDefaultLanguage();

  public native int getDefaultCharacterEncoding();

  /** Adds the document to the crawler's collection; an accepted document is the collection's from then on. */
  public native void addDocument(DocumentBase document);

  public native void incrementNumberOfNewDocuments();

  public native void incrementNumberOfUnchangedDocuments();

  public native void incrementNumberOfDeletedDocuments();

  public native void incrementNumberOfChangedDocuments();

  public native void incrementNumberOfProcessedDocuments();

  public native void incrementNumberOfSeenDocuments(int count);

  /** Removes every document whose "__url" is {@code url}. */
  public native void removeDocument(String url);

  /** Waits while the crawler is paused; false once it is stopped or stopping. */
  public native boolean continueCrawl();

  public native DocumentBase parseDocument(String fileName);

  public native DocumentBase parseDocument(byte[] data, int characterEncoding, String mimeType, int language);
}
