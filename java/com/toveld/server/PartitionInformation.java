package com.toveld.server;

import java.io.Serializable;

/** One partition of a collection. */
public class PartitionInformation implements Serializable {
  private static final long serialVersionUID = 1L;
  public int partition_id;
  public String location;
  public int num_docs;
  public int num_segments;
  /** Segments added since the last merge, still in memory. */
  public int num_cached;
  /** Bits 1 merging, 2 optimizing, 4 flushing; 10 when the partition is not active. */
  public int status;

  public PartitionInformation() {}
}
