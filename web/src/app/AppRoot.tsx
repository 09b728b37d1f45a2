// The root of the main window: decides between the account gate, the legal
// gate, a placeholder, the home screen and the editor; sizes the window for
// the screen; and carries out the production operations they ask for.
import { useEffect, useRef, useState } from "react";
import * as cloud from "../cloud";
import { AccountGate } from "../ui/signin/AccountGate";
import { LegalGate } from "../ui/signin/LegalGate";
import { HomeScreen } from "../home/HomeScreen";
import type { LandingInfo } from "../home/types";
import type { Production, ProductionSummary } from "../store/productions";
import { openFileEvent } from "../shell/windowEvents";
import { EditorScreen } from "../workspace/EditorScreen";
import { frameDeps } from "./frameDeps";
import { productionOps, type OpsDeps, type ProductionOps } from "./productionOps";
import { decideScreen, fileOpenReady, type Factor } from "./router";
import { editorWindowSize, homeWindowSize } from "./windowSize";

export interface AppRootProps {
  // Replaced by tests; the shell's and the stores' own otherwise.
  deps?: OpsDeps;
}

export function AppRoot({ deps = frameDeps }: AppRootProps) {
  const [open, setOpen] = useState<Production | null>(null);
  const [reviewEdits, setReviewEdits] = useState(false);
  const [landing, setLanding] = useState<LandingInfo | null>(null);
  const [list, setList] = useState<ProductionSummary[]>([]);
  const [listRead, setListRead] = useState(false);
  const { session, loading: sessionLoading } = cloud.useSession();
  const [legal, setLegal] = useState<boolean | null>(null);
  const [factor, setFactor] = useState<Factor>("checking");
  const [holding, setHolding] = useState(false);
  const gateUp = useRef(false);
  const userId = session?.user.id ?? null;
  const token = session?.access_token ?? null;

  const userRef = useRef(userId);
  userRef.current = userId;
  // Every fit is remembered, so a window already sized for the editor (a
  // production made from files) is not sized again when the editor opens.
  const fitted = useRef<typeof homeWindowSize | null>(null);
  const ops = useRef<ProductionOps | null>(null);
  ops.current ??= productionOps(
    {
      ...deps,
      fitMainWindow: (size) => {
        fitted.current = size;
        return deps.fitMainWindow(size);
      },
    },
    {
      setList,
      setListRead: () => setListRead(true),
      show: (p, how) => {
        setReviewEdits(how.reviewEdits);
        setLanding(how.landing);
        setOpen(p);
      },
      signedInUser: () => userRef.current,
    },
  );
  const op = ops.current;

  // File > Open's gate, read by the one listener at the moment of the event.
  const ready = useRef(false);
  ready.current = fileOpenReady({
    cloudConfigured: cloud.cloudConfigured,
    hasSession: !!session,
    factor,
    legalAccepted: legal,
  });
  useEffect(() => {
    const onOpenFile = () => void op.importFromOpenMenu(ready.current);
    // The menu's accelerator takes Ctrl+O before the page sees it; this serves
    // wherever the key reaches the page instead.
    const onKey = (e: KeyboardEvent) => {
      if (e.ctrlKey && !e.shiftKey && !e.altKey && !e.metaKey && e.key.toLowerCase() === "o") {
        e.preventDefault();
        window.dispatchEvent(new Event(openFileEvent));
      }
    };
    window.addEventListener(openFileEvent, onOpenFile);
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener(openFileEvent, onOpenFile);
      window.removeEventListener("keydown", onKey);
    };
  }, [op]);

  // The list on mount, and again with every new access token.
  useEffect(() => {
    void op.refreshProductions();
  }, [op]);
  const seenToken = useRef<string | null>(null);
  useEffect(() => {
    if (token && token !== seenToken.current) {
      seenToken.current = token;
      void op.refreshProductions();
    }
  }, [token, op]);

  const legalAsk = useRef(0);
  useEffect(() => {
    if (sessionLoading) return;
    const mine = ++legalAsk.current;
    setLegal(null);
    // A build without the hosted service has nobody to agree with: it starts at home.
    (cloud.cloudConfigured ? cloud.hasAcceptedLegal(userId) : Promise.resolve(true)).then(
      (ok) => mine === legalAsk.current && setLegal(ok),
      () => mine === legalAsk.current && setLegal(false),
    );
  }, [userId, sessionLoading]);

  const factorAsk = useRef(0);
  useEffect(() => {
    const mine = ++factorAsk.current;
    if (!token) {
      setFactor("checking");
      return;
    }
    cloud.needsSecondFactor().then(
      (needed) => mine === factorAsk.current && setFactor(needed ? "needed" : "ok"),
      () => mine === factorAsk.current && setFactor("ok"),
    );
  }, [token]);

  // The size for the screen, when the root mounts and when the editor opens or closes.
  const isOpen = open !== null;
  useEffect(() => {
    const size = isOpen ? editorWindowSize : homeWindowSize;
    if (fitted.current === size) return;
    fitted.current = size;
    void deps.fitMainWindow(size);
  }, [isOpen, deps]);

  const route = decideScreen({
    cloudConfigured: cloud.cloudConfigured,
    productionOpen: isOpen,
    hasSession: !!session,
    sessionLoading,
    holding,
    factor,
    gateUp: gateUp.current,
    legalAccepted: legal,
  });
  gateUp.current = route.gateUp;

  switch (route.screen) {
    case "account":
      return <AccountGate factor={!!session && factor === "needed"} onHold={setHolding} />;
    case "placeholder":
      return <div className="home" />;
    case "legal":
      return <LegalGate account={userId} onAccepted={() => setLegal(true)} />;
    case "editor":
      return (
        <EditorScreen
          key={open!.id}
          project={open!}
          reviewEdits={reviewEdits}
          landing={landing}
          onExitToHome={() => {
            setOpen(null);
            setLanding(null);
            void op.refreshProductions();
          }}
          onOpenProject={(id) => void op.openProduction(id)}
          onRename={(name) => setOpen((p) => (p ? { ...p, name } : p))}
        />
      );
    case "home":
      return (
        <HomeScreen
          projects={list}
          projectsRead={listRead}
          onOpen={(id, options) => void op.openProduction(id, options)}
          onCreate={(request) => void op.createProduction(request)}
          onDelete={(id) => void op.removeProduction(id)}
          onRename={(id, name) => void op.renameProduction(id, name)}
          onDuplicate={(id) => void op.duplicateProduction(id)}
          onRefresh={op.refreshProductions}
        />
      );
  }
}
