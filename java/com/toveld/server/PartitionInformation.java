package com.toveld.server;

import java.io.Serializable;

/** One partition of a collection. */
public class PartitionInformation implements Serializable {
  private static final long serialVersionUID = 1L;
  /** The partition's id, which {@link Collection#deletePartitions} takes. */
  public int partition_id;
  /** The partition's folder. */
  public String location;
  /** Its live documents. */
  public int num_docs;
  /** Its segments on disk. */
  public int num_segments;
  /** Segments added since the last merge, still in memory. */
  public int num_cached;
  /**
   * The sum of bits 1 (its index is cached for searches: set by a search or a count of its
   * documents, cleared when its documents change), 2 optimizing and 4 flushing; 10 when the partition is not active (<a
   * href="doc-files/codes.html#partition-status">partition status</a>).
   */
  public int status;

  /** An empty line. */
  public PartitionInformation() {}
}
