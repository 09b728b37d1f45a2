// Test-only: a browser edit as the backend stores it, a name set on row-less
// block "A" unless the fields say otherwise.
import type { StagedEdit } from "./stagedEdits";

export function stagedEditOf(id: string, fields: Partial<StagedEdit>, createdAt: string): StagedEdit {
  return {
    id,
    block_id: "A",
    row_id: null,
    field: "name",
    old_value: null,
    new_value: null,
    op: "set",
    after_row_id: null,
    author_id: null,
    created_at: createdAt,
    from_verification: null,
    held_at: null,
    held_value: null,
    ...fields,
  };
}
