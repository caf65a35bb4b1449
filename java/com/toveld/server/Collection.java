package com.toveld.server;

import java.rmi.Remote;
import java.rmi.RemoteException;
import java.util.Date;

/**
 * One collection of the server: its settings, attributes, crawlers, partitions and searches. A
 * client gets it from {@link CollectionManager#getCollection} or {@link
 * CollectionManager#createCollection} and lets it go with {@link #release}. Settings set here are
 * kept with the collection (its folder's settings file) and hold after a restart.
 *
 * <p>Errors: every method throws {@link RemoteException} when the server cannot be reached, and
 * {@link ServerException} with the server's message when it refuses the call. Every method of an
 * object that was released fails with "The collection object has been released", every method of
 * a disabled collection with "The collection NAME is disabled", and every call while the server
 * stops with "The server is stopping; the request was not carried out". The errors of a method's
 * own arguments are named with it.
 *
 * <p>The numbers this interface takes and gives are listed in <a
 * href="doc-files/codes.html">Numeric codes</a>.
 */
public interface Collection extends Remote {
  /**
   * Defines a string attribute returned with results, neither searchable, sortable nor tokenized.
   * Define attributes before the first crawl: a document keeps only the attributes its collection
   * defines when it is indexed. Names are kept in lower case and found in any case. Fails for a
   * name that is empty or holds a control character or an unpaired surrogate.
   */
  void addAttribute(String name) throws RemoteException, ServerException;

  /**
   * Defines an attribute; {@code type} is 0 string, 1 integer, 2 time (<a
   * href="doc-files/codes.html#attribute-types">attribute types</a>). A searchable attribute is
   * searched as {@code @searchName} ({@code name} when {@code searchName} is empty); a sortable
   * one can be sorted by and compared with {@code <} and {@code >}; a tokenized one is cut into
   * words; a dimension counts its documents per value. Fails when the collection has as many
   * sortable attributes or dimensions as a segment holds, for another {@code type}, and for names
   * as {@link #addAttribute(String)} says.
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

  /** Closes the collection's files; its next use opens them again. */
  void closeCollection() throws RemoteException, ServerException;

  /**
   * A new crawler of the type (<a href="doc-files/codes.html#crawler-types">crawler types</a>)
   * and the name, of the class its type gives ({@link HttpCrawler}, {@link DirCrawler}, {@link
   * DatabaseCrawler}, {@link JavaCrawler}). Fails when the collection has a crawler of that name
   * (in any letter case), when no such type is registered, and for a name that is empty, "." or
   * "..", or holds '/', a control character or an unpaired surrogate.
   */
  Crawler createCrawler(int type, String name) throws RemoteException, ServerException;

  /** Builds the categorization model of the language's documents. */
  void createCategorizationModel(int language) throws RemoteException, ServerException;

  /** Removes the attribute's definition; fails when the collection has no attribute of that name. */
  void deleteAttribute(String name) throws RemoteException, ServerException;

  /** Deletes the collection, its folder and its crawlers, as {@link CollectionManager#deleteCollection} does. */
  void deleteCollection() throws RemoteException, ServerException;

  /**
   * Stops the crawler's crawl, waits for it, and deletes the crawler (the documents it added and
   * its files stay), with its schedules. Every later call on an object of it fails as for a
   * crawler the collection does not have. Fails when the collection has no crawler of that name.
   */
  void deleteCrawler(String name) throws RemoteException, ServerException;

  /**
   * Disables the collection: every use is refused until {@link #enableCollection}. Its running
   * crawls are stopped first, as {@code stop()} does (what they added is kept), and waited for.
   */
  void disableCollection() throws RemoteException, ServerException;

  /** Enables a disabled collection. */
  void enableCollection() throws RemoteException, ServerException;

  /**
   * Writes the documents added so far to disk, where searches find them; with {@code async} the
   * call returns at once and the flush runs on.
   */
  void flush(boolean async) throws RemoteException, ServerException;

  /** Every attribute the collection defines, the reserved ones ("__url", "__title", ...) too. */
  AttributeInformation[] getAllAttributes() throws RemoteException, ServerException;

  /** Every crawler of the collection with its status, type and times. */
  CrawlerInfo[] getAllCrawlerStatus() throws RemoteException, ServerException;

  /**
   * The attribute's definition, by its name in any letter case; fails when the collection has no
   * attribute of that name.
   */
  AttributeInformation getAttribute(String name) throws RemoteException, ServerException;

  /** Whether searches also search the related words of their best results (true by default). */
  boolean getAutoRelatedFeedback() throws RemoteException, ServerException;

  /** What the collection holds now: documents, partitions, segments, bytes on disk, times. */
  CollectionStatistics getCollectionStatistics() throws RemoteException, ServerException;

  /**
   * The crawler of that name, in any letter case, of the class its type gives. Fails when the
   * collection has no crawler of that name.
   */
  Crawler getCrawler(String name) throws RemoteException, ServerException;

  /** The collection's description. */
  String getDescription() throws RemoteException, ServerException;

  /** The bytes of extra data the index keeps per document. */
  int getExtraDataSize() throws RemoteException, ServerException;

  /**
   * The language numbers that live documents have, in ascending order (<a
   * href="doc-files/codes.html#languages">languages</a>).
   */
  int[] getLanguages() throws RemoteException, ServerException;

  /**
   * The level of the collection's own log {@code collections/NAME/NAME.log}: 0 (the default)
   * none, 1 crawl starts, ends and failures, 2 also each file or page skipped, 3 also each search
   * step.
   */
  int getLogLevel() throws RemoteException, ServerException;

  /** How many searches of the collection run at once (1 by default); others wait their turn. */
  int getMaxSearchThreads() throws RemoteException, ServerException;

  /** The collection's name. */
  String getName() throws RemoteException, ServerException;

  /** The live documents of every language. */
  int getNumberOfDocuments() throws RemoteException, ServerException;

  /** The live documents of each language of {@link #getLanguages}, in its order. */
  int[] getNumberOfDocumentsInEachLanguage() throws RemoteException, ServerException;

  /** The collection's folder. */
  String getPath() throws RemoteException, ServerException;

  /**
   * At most {@code count} documents like the document whose "__url" is {@code url}, by the words
   * typical of it; no results when no document has that URL.
   */
  SearchResults getRelatedDocuments(String url, int count) throws RemoteException, ServerException;

  /** The collection's status (<a href="doc-files/codes.html#collection-status">collection status</a>). */
  int getStatus() throws RemoteException, ServerException;

  /** Whether the collection keeps the words typical of each document, for related words. */
  boolean getWantRelatedWords() throws RemoteException, ServerException;

  /**
   * Merges every partition's segments into as few as it can, which makes searches faster and
   * frees the space of removed documents; with {@code async} the call returns at once.
   */
  void optimize(boolean async) throws RemoteException, ServerException;

  /** Removes every document; the settings, attributes and crawlers stay. */
  void purgeCollection() throws RemoteException, ServerException;

  /**
   * Removes every document whose "__url" is {@code url} as written (a URL that differs only in
   * letter case names another document); nothing when none has it.
   */
  void removeDocument(String url) throws RemoteException, ServerException;

  /**
   * Searches the collection and returns the results from the 1-based {@code start}, at most
   * {@code count} of them (with their passages, attributes, counts and suggestions). Returns
   * null, not empty results, when the collection holds no documents. Fails with "The query has a
   * syntax error" for a boolean query the query language cannot read, with "The filter query could
   * not be parsed or compiled" for such {@code query.filters}, when the query's words expand to more
   * words than a search takes ("The query expands to N words; a search takes at most 1000"), when
   * the query and its filters have more operands, each occurrence of a word counted, than a search
   * takes ("The query has N operands, each occurrence of a word counting as one; a search takes at
   * most 1000"), when the search filter {@code query.filterID} does not exist or cannot be used, and
   * when {@code query} is null.
   */
  SearchResults search(Query query, int start, int count) throws RemoteException, ServerException;

  /** See {@link #getAutoRelatedFeedback}. */
  void setAutoRelatedFeedback(boolean value) throws RemoteException, ServerException;

  /** Sets the collection's description; fails for one that holds the character U+0000. */
  void setDescription(String description) throws RemoteException, ServerException;

  /** See {@link #getExtraDataSize}. */
  void setExtraDataSize(int value) throws RemoteException, ServerException;

  /** See {@link #getLogLevel}. */
  void setLogLevel(int value) throws RemoteException, ServerException;

  /**
   * How many searches of the collection run at once; values below 1 count as 1. Each search keeps
   * one processor core busy, so more than the machine's cores only share them.
   */
  void setMaxSearchThreads(int value) throws RemoteException, ServerException;

  /** See {@link #getWantRelatedWords}; set it before the documents are indexed. */
  void setWantRelatedWords(boolean value) throws RemoteException, ServerException;

  /** Whether the index keeps stop words (false by default: "the" and the like are not indexed). */
  boolean getIndexNoiseWords() throws RemoteException, ServerException;

  /** See {@link #getIndexNoiseWords}; set it before the documents are indexed. */
  void setIndexNoiseWords(boolean value) throws RemoteException, ServerException;

  /** Whether passages are cut at sentence ends. */
  boolean getUsesSentences() throws RemoteException, ServerException;

  /** See {@link #getUsesSentences}. */
  void setUsesSentences(boolean value) throws RemoteException, ServerException;

  /** Lets the collection go; every later call on this object fails. Never fails itself. */
  void release() throws RemoteException;

  /** The length, in characters, a passage is grown to when its sentence is shorter (50 by default). */
  int getMinPassageLength() throws RemoteException, ServerException;

  /** The length, in characters, a passage is cut at (300 by default). */
  int getMaxPassageLength() throws RemoteException, ServerException;

  /** See {@link #getMinPassageLength}; fails below 0 and above the maximum. */
  void setMinPassageLength(int value) throws RemoteException, ServerException;

  /** See {@link #getMaxPassageLength}; fails below the minimum. */
  void setMaxPassageLength(int value) throws RemoteException, ServerException;

  /**
   * Whether the collection is read-only: it then refuses every change of its documents (adds,
   * removals, purges, packages applied, merges, its deletion), of its attributes and every
   * crawl's start and removal of documents, with "The collection NAME is read-only: ...".
   */
  boolean getReadOnly() throws RemoteException, ServerException;

  /**
   * See {@link #getReadOnly}. Making the collection read-only stops its running crawls first, as
   * {@code stop()} does (what they added is kept), and waits for them.
   */
  void setReadOnly(boolean value) throws RemoteException, ServerException;

  /** Every partition with its folder, documents, segments and status. */
  PartitionInformation[] getListOfPartitions() throws RemoteException, ServerException;

  /**
   * A new, empty partition in the folder {@code path}, which must be an absolute path (the folder
   * is made when it does not exist); new documents are spread over every partition. Fails for a
   * relative path, one with a control character, a folder that a collection or one of its
   * partitions uses, a folder that cannot be made (its parent missing) and a path that is no
   * folder.
   */
  void addPartition(String path) throws RemoteException, ServerException;

  /** Moves documents between the partitions until each holds about as many; with {@code async} the call returns at once. */
  void rebalance(boolean async) throws RemoteException, ServerException;

  /**
   * Deletes the partitions of the ids, with their documents; with {@code async} the call returns
   * at once. Fails when {@code ids} is null.
   */
  void deletePartitions(int[] ids, boolean async) throws RemoteException, ServerException;

  /** Whether a document whose content equals one already indexed is indexed too (false by default). */
  boolean getAllowDuplicateDocuments() throws RemoteException, ServerException;

  /** See {@link #getAllowDuplicateDocuments}. */
  void setAllowDuplicateDocuments(boolean value) throws RemoteException, ServerException;

  /**
   * Optimizes the collection and writes to {@code path} the delta package (a zip file) of what
   * changed after {@code since}: the documents added since, the URLs removed since (kept only with
   * {@link #setSaveDeltaInformation}), the settings. When {@code since} lies at or before the
   * collection's last purge, the package holds every document and purges the receiver first.
   * Returns 0 when it wrote the package, 1 when nothing changed (no file is written), 2 on any
   * failure (nothing is thrown), a {@code path} that is not absolute or holds a control character
   * among them.
   */
  int buildCollectionDelta(Date since, String path) throws RemoteException, ServerException;

  /**
   * Applies a package of {@link #buildCollectionDelta}: checks it whole, then removes the URLs it
   * lists, adds its documents and takes its attributes. Fails, leaving the collection as it was,
   * for a package that is damaged, holds files outside its own, or would unpack beyond the free
   * space of the collection's disk, and for a {@code path} that is not absolute or holds a control
   * character.
   */
  void applyCollectionDelta(String path) throws RemoteException, ServerException;

  /** When the latest document was added; the Date of 0 without documents. */
  Date getLastDocumentModificationTime() throws RemoteException, ServerException;

  /** Whether removals of documents are kept for delta packages (false by default). */
  boolean getSaveDeltaInformation() throws RemoteException, ServerException;

  /** See {@link #getSaveDeltaInformation}; turn it on before the removals a delta should carry. */
  void setSaveDeltaInformation(boolean value) throws RemoteException, ServerException;

  /** At most {@code maximum} index terms that begin with {@code prefix}. */
  String[] getWildcards(String prefix, int maximum) throws RemoteException, ServerException;

  /**
   * Whether a search may estimate {@link SearchResults#numberOfResults} instead of counting every
   * match (true by default). The count is exact while each partition holds no more matches than
   * the hits it keeps ({@code start + count + 400}, at least 500), and always for a search sorted
   * by an attribute, ascending, or with dimension counts; past that a search by score estimates
   * it, never above the collection's documents nor below the matches it met, never above the sum
   * of its words' documents, an or never below the documents of any word it joins and an and never
   * above them (the words of a plain-language or any-word query without filters or selections are
   * an or; filters and selections join the query by and). With a search filter only the bounds
   * from above hold.
   */
  boolean getAllowEstimatedResultCount() throws RemoteException, ServerException;

  /**
   * See {@link #getAllowEstimatedResultCount}; false makes every count exact, at the price of
   * visiting every match. Kept with the collection.
   */
  void setAllowEstimatedResultCount(boolean value) throws RemoteException, ServerException;

  /**
   * Searches as {@link #search} does and returns the results as one XML document. Fails as {@link
   * #search} does.
   */
  String searchXml(Query query, int start, int count) throws RemoteException, ServerException;

  /** The sentences that sum up the document of {@code url}, {@code percentage} percent of them. */
  String[] getDocumentSummary(String url, int percentage) throws RemoteException, ServerException;

  /**
   * The values of a dimension attribute. Fails when the collection has no attribute of that name
   * or the attribute is not a dimension.
   */
  String[] getValuesForAttribute(String name) throws RemoteException, ServerException;
}
