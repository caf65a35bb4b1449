package com.toveld.server;

import java.rmi.Remote;
import java.rmi.RemoteException;
import java.util.Date;

/** One collection of the server. */
public interface Collection extends Remote {
  /** A string attribute returned with results, neither sortable, tokenized nor searchable. */
  void addAttribute(String name) throws RemoteException, ServerException;

  /**
   * A searchable attribute; type 0 string, 1 integer, 2 time. With {@code searchable} an empty
   * search name is the name; without it the search name given is not used.
   */
  void addAttribute(
      String name,
      String searchName,
      int type,
      boolean searchable,
      boolean sortable,
      boolean returnedWithResults,
      boolean tokenized,
      boolean dimension)
      throws RemoteException, ServerException;

  void closeCollection() throws RemoteException, ServerException;

  /** A new crawler of the type and the name, handed out as {@link #getCrawler} hands it out. */
  Crawler createCrawler(int type, String name) throws RemoteException, ServerException;

  void createCategorizationModel(int language) throws RemoteException, ServerException;

  void deleteAttribute(String name) throws RemoteException, ServerException;

  void deleteCollection() throws RemoteException, ServerException;

  void deleteCrawler(String name) throws RemoteException, ServerException;

  void disableCollection() throws RemoteException, ServerException;

  void enableCollection() throws RemoteException, ServerException;

  void flush(boolean async) throws RemoteException, ServerException;

  AttributeInformation[] getAllAttributes() throws RemoteException, ServerException;

  CrawlerInfo[] getAllCrawlerStatus() throws RemoteException, ServerException;

  AttributeInformation getAttribute(String name) throws RemoteException, ServerException;

  boolean getAutoRelatedFeedback() throws RemoteException, ServerException;

  CollectionStatistics getCollectionStatistics() throws RemoteException, ServerException;

  /** The crawler of that name, in any letter case. */
  Crawler getCrawler(String name) throws RemoteException, ServerException;

  String getDescription() throws RemoteException, ServerException;

  int getExtraDataSize() throws RemoteException, ServerException;

  /** The language numbers that live documents have, in ascending order. */
  int[] getLanguages() throws RemoteException, ServerException;

  int getLogLevel() throws RemoteException, ServerException;

  int getMaxSearchThreads() throws RemoteException, ServerException;

  String getName() throws RemoteException, ServerException;

  /** The documents of every language. */
  int getNumberOfDocuments() throws RemoteException, ServerException;

  /** The live documents of each language of {@link #getLanguages}, in its order. */
  int[] getNumberOfDocumentsInEachLanguage() throws RemoteException, ServerException;

  String getPath() throws RemoteException, ServerException;

  SearchResults getRelatedDocuments(String url, int count) throws RemoteException, ServerException;

  int getStatus() throws RemoteException, ServerException;

  boolean getWantRelatedWords() throws RemoteException, ServerException;

  void optimize(boolean async) throws RemoteException, ServerException;

  void purgeCollection() throws RemoteException, ServerException;

  void removeDocument(String url) throws RemoteException, ServerException;

  /** The results from the 1-based {@code start}; null for a collection without documents. */
  SearchResults search(Query query, int start, int count) throws RemoteException, ServerException;

  void setAutoRelatedFeedback(boolean value) throws RemoteException, ServerException;

  void setDescription(String description) throws RemoteException, ServerException;

  void setExtraDataSize(int value) throws RemoteException, ServerException;

  void setLogLevel(int value) throws RemoteException, ServerException;

  void setMaxSearchThreads(int value) throws RemoteException, ServerException;

  void setWantRelatedWords(boolean value) throws RemoteException, ServerException;

  boolean getIndexNoiseWords() throws RemoteException, ServerException;

  void setIndexNoiseWords(boolean value) throws RemoteException, ServerException;

  boolean getUsesSentences() throws RemoteException, ServerException;

  void setUsesSentences(boolean value) throws RemoteException, ServerException;

  /** Lets the collection go; the object is of no use afterwards. */
  void release() throws RemoteException;

  int getMinPassageLength() throws RemoteException, ServerException;

  int getMaxPassageLength() throws RemoteException, ServerException;

  void setMinPassageLength(int value) throws RemoteException, ServerException;

  void setMaxPassageLength(int value) throws RemoteException, ServerException;

  boolean getReadOnly() throws RemoteException, ServerException;

  void setReadOnly(boolean value) throws RemoteException, ServerException;

  PartitionInformation[] getListOfPartitions() throws RemoteException, ServerException;

  /** A new partition in the folder {@code path}. */
  void addPartition(String path) throws RemoteException, ServerException;

  void rebalance(boolean async) throws RemoteException, ServerException;

  void deletePartitions(int[] ids, boolean async) throws RemoteException, ServerException;

  boolean getAllowDuplicateDocuments() throws RemoteException, ServerException;

  void setAllowDuplicateDocuments(boolean value) throws RemoteException, ServerException;

  /** Writes the changes since {@code since} to {@code path}; 2 on any failure. */
  int buildCollectionDelta(Date since, String path) throws RemoteException, ServerException;

  void applyCollectionDelta(String path) throws RemoteException, ServerException;

  Date getLastDocumentModificationTime() throws RemoteException, ServerException;

  boolean getSaveDeltaInformation() throws RemoteException, ServerException;

  void setSaveDeltaInformation(boolean value) throws RemoteException, ServerException;

  /** At most {@code maximum} index terms that begin with {@code prefix}. */
  String[] getWildcards(String prefix, int maximum) throws RemoteException, ServerException;

  boolean getAllowEstimatedResultCount() throws RemoteException, ServerException;

  void setAllowEstimatedResultCount(boolean value) throws RemoteException, ServerException;

  String searchXml(Query query, int start, int count) throws RemoteException, ServerException;

  /** The summary sentences of the document of {@code url}. */
  String[] getDocumentSummary(String url, int percentage) throws RemoteException, ServerException;

  /** The values of a dimension attribute. */
  String[] getValuesForAttribute(String name) throws RemoteException, ServerException;
}
