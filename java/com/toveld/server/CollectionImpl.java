package com.toveld.server;

import java.util.Date;

/** A collection, all given by native code through the cell in {@code peer}. */
public class CollectionImpl implements Collection {
  /** The server's cell for this object; 0 once released. */
  private long peer;

  /** Exported to RMI clients when the server is published, as it is handed out. */
  public CollectionImpl() {
    RmiPublication.exportIfPublished(this);
  }

  @Override
  public native void addAttribute(String name) throws ServerException;

  @Override
  public native void addAttribute(
      String name,
      String searchName,
      int type,
      boolean searchable,
      boolean sortable,
      boolean returnedWithResults,
      boolean tokenized,
      boolean dimension)
      throws ServerException;

  @Override
  public native void closeCollection() throws ServerException;

  @Override
  public native Crawler createCrawler(int type, String name) throws ServerException;

  @Override
  public native void createCategorizationModel(int language) throws ServerException;

  @Override
  public native void deleteAttribute(String name) throws ServerException;

  @Override
  public native void deleteCollection() throws ServerException;

  @Override
  public native void deleteCrawler(String name) throws ServerException;

  @Override
  public native void disableCollection() throws ServerException;

  @Override
  public native void enableCollection() throws ServerException;

  @Override
  public native void flush(boolean async) throws ServerException;

  @Override
  public native AttributeInformation[] getAllAttributes() throws ServerException;

  @Override
  public native CrawlerInfo[] getAllCrawlerStatus() throws ServerException;

  @Override
  public native AttributeInformation getAttribute(String name) throws ServerException;

  @Override
  public native boolean getAutoRelatedFeedback() throws ServerException;

  @Override
  public native CollectionStatistics getCollectionStatistics() throws ServerException;

  @Override
  public native Crawler getCrawler(String name) throws ServerException;

  @Override
  public native String getDescription() throws ServerException;

  @Override
  public native int getExtraDataSize() throws ServerException;

  @Override
  public native int[] getLanguages() throws ServerException;

  @Override
  public native int getLogLevel() throws ServerException;

  @Override
  public native int getMaxSearchThreads() throws ServerException;

  @Override
  public native String getName() throws ServerException;

  @Override
  public native int getNumberOfDocuments() throws ServerException;

  @Override
  public native int[] getNumberOfDocumentsInEachLanguage() throws ServerException;

  @Override
  public native String getPath() throws ServerException;

  @Override
  public native SearchResults getRelatedDocuments(String url, int count) throws ServerException;

  @Override
  public native int getStatus() throws ServerException;

  @Override
  public native boolean getWantRelatedWords() throws ServerException;

  @Override
  public native void optimize(boolean async) throws ServerException;

  @Override
  public native void purgeCollection() throws ServerException;

  @Override
  public native void removeDocument(String url) throws ServerException;

  @Override
  public native SearchResults search(Query query, int start, int count) throws ServerException;

  @Override
  public native void setAutoRelatedFeedback(boolean value) throws ServerException;

  @Override
  public native void setDescription(String description) throws ServerException;

  @Override
  public native void setExtraDataSize(int value) throws ServerException;

  @Override
  public native void setLogLevel(int value) throws ServerException;

  @Override
  public native void setMaxSearchThreads(int value) throws ServerException;

  @Override
  public native void setWantRelatedWords(boolean value) throws ServerException;

  @Override
  public native boolean getIndexNoiseWords() throws ServerException;

  @Override
  public native void setIndexNoiseWords(boolean value) throws ServerException;

  @Override
  public native boolean getUsesSentences() throws ServerException;

  @Override
  public native void setUsesSentences(boolean value) throws ServerException;

  @Override
  public native void release();

  @Override
  public native int getMinPassageLength() throws ServerException;

  @Override
  public native int getMaxPassageLength() throws ServerException;

  @Override
  public native void setMinPassageLength(int value) throws ServerException;

  @Override
  public native void setMaxPassageLength(int value) throws ServerException;

  @Override
  public native boolean getReadOnly() throws ServerException;

  @Override
  public native void setReadOnly(boolean value) throws ServerException;

  @Override
  public native PartitionInformation[] getListOfPartitions() throws ServerException;

  @Override
  public native void addPartition(String path) throws ServerException;

  @Override
  public native void rebalance(boolean async) throws ServerException;

  @Override
  public native void deletePartitions(int[] ids, boolean async) throws ServerException;

  @Override
  public native boolean getAllowDuplicateDocuments() throws ServerException;

  @Override
  public native void setAllowDuplicateDocuments(boolean value) throws ServerException;

  @Override
  public native int buildCollectionDelta(Date since, String path) throws ServerException;

  @Override
  public native void applyCollectionDelta(String path) throws ServerException;

  @Override
  public native Date getLastDocumentModificationTime() throws ServerException;

  @Override
  public native boolean getSaveDeltaInformation() throws ServerException;

  @Override
  public native void setSaveDeltaInformation(boolean value) throws ServerException;

  @Override
  public native String[] getWildcards(String prefix, int maximum) throws ServerException;

  @Override
  public native boolean getAllowEstimatedResultCount() throws ServerException;

  @Override
  public native void setAllowEstimatedResultCount(boolean value) throws ServerException;

  @Override
  public native String searchXml(Query query, int start, int count) throws ServerException;

  @Override
  public native String[] getDocumentSummary(String url, int percentage) throws ServerException;

  @Override
  public native String[] getValuesForAttribute(String name) throws ServerException;

  /**
   * Adds a document made in this VM (not offered to RMI clients). A document
   * the collection accepts is the collection's from then on: the object
   * starts a new empty document on its next call.
   */
  public native void addDocumentX(com.toveld.Document document) throws ServerException;
}
