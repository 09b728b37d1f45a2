// Opening a credits spreadsheet for import: the file chosen in the open
// dialog and read through the path fence, a workbook's best sheet by the
// credits it would give, a text file parsed as CSV or tab-separated text.
import { nativeBridge } from "../shell/nativeBridge";
import { dialogs } from "../shell/services";
import { readDelimited } from "./delimitedText";
import { fileKind } from "./fileKind";
import type { Tab } from "./intakeTypes";
import { numbersReader, numbersToXlsx } from "./intakeReader";
import { bestCreditsSheet } from "./workbook/grids";

export interface SheetPicking {
  choose(): Promise<string | null>;
  readFile(path: string): Promise<Uint8Array>;
  workbookTabs(bytes: Uint8Array): Promise<Tab[]>;
  numbersToXlsx(bytes: Uint8Array): Promise<Uint8Array>;
}

async function chooseSheet(): Promise<string | null> {
  const picked = await dialogs.open({
    title: "Import credits spreadsheet",
    multiple: false,
    filters: [{ name: "Spreadsheet", extensions: ["xlsx", "xls", "csv", "tsv", "numbers"] }],
  });
  return Array.isArray(picked) ? (picked[0] ?? null) : picked;
}

/** Workbooks are parsed on a worker of their own, started for the one file. */
async function workerTabs(bytes: Uint8Array): Promise<Tab[]> {
  const [client, factory] = await Promise.all([import("./workbook/client"), import("./workbook/workerFactory")]);
  const reader = client.createWorkbookReader(factory.makeWorkbookWorker);
  try {
    return await reader.tabs(bytes);
  } finally {
    reader.close();
  }
}

const appPicking: SheetPicking = {
  choose: chooseSheet,
  readFile: nativeBridge.readFile,
  workbookTabs: workerTabs,
  numbersToXlsx,
};

export async function pickCreditsSheet(picking: SheetPicking = appPicking): Promise<string[][] | null> {
  const path = await picking.choose();
  if (!path) return null;
  const bytes = await picking.readFile(path);
  const kind = fileKind(path.split("/").pop() ?? path, bytes);
  if (kind === "xlsx" || kind === "xls" || kind === "numbers") {
    const read = kind === "numbers" ? numbersReader(picking.workbookTabs, picking.numbersToXlsx) : picking.workbookTabs;
    const tabs = await read(bytes);
    return bestCreditsSheet(tabs.map((t) => ({ name: t.name, grid: t.rows })))?.grid ?? null;
  }
  return readDelimited(bytes);
}
