// Exporting the credits workbook: the save dialog, the writer loaded on first
// use, and the bytes written through the native byte write.
import type { Roll } from "../model";
import { cleanFileName } from "../model/fileNames";
import { dialogs } from "../shell/services";
import { nativeBridge } from "../shell/nativeBridge";

export async function exportCreditsSheet(roll: Pick<Roll, "blocks">, productionName: string): Promise<string | null> {
  const path = await dialogs.save({
    title: "Export spreadsheet",
    defaultPath: `${cleanFileName(productionName, "credits")}.xlsx`,
    filters: [{ name: "Excel", extensions: ["xlsx"] }],
  });
  if (!path) return null;
  const { rollWorkbookBytes } = await import("./rollSheet");
  await nativeBridge.writeBytes(path, await rollWorkbookBytes(roll));
  return path;
}
