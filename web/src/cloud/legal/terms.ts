// The Terms of Service as this version of the application carries them.
import { documentDate, legalVersions, type LegalDocument } from "./document";

export const termsOfService: LegalDocument = {
  slug: "terms",
  title: "Terms of Service",
  version: legalVersions.terms,
  effective: documentDate,
  summary: [
    "Orvane is a desktop application for building end credits, with an optional online service for sharing and review.",
    "Your productions are yours. We keep a copy online only of what you put online, and only to run the service for you.",
    "You are responsible for the credits you make, and for having the right to use the names, logos and pictures in them.",
    "Do not use the service to harm others, break the law, or get around its limits.",
    "You can stop at any time and delete your productions and your account.",
    "The application and the service come as they are; our liability is limited as far as the law allows.",
  ],
  sections: [
    {
      id: "about",
      title: "1. About these terms",
      blocks: [
        'These Terms of Service (the "terms") are an agreement between you and Orvane ("we", "us") about the Orvane desktop application (the "application") and the online service that comes with it: accounts, productions put online, review pages and the web site (the "service").',
        "The Privacy Policy explains what information we keep and why. It is part of these terms.",
      ],
    },
    {
      id: "accepting",
      title: "2. Accepting the terms",
      blocks: [
        "You accept these terms by ticking the agreement in the application or on the web site, or by using the application or the service. If you do not accept them, do not use either.",
        "If you use Orvane for a company, a production or another organisation, you accept these terms for it and confirm that you may do so.",
      ],
    },
    {
      id: "changes",
      title: "3. Changes to the terms",
      blocks: [
        "We may change these terms. Each version has a number and a date. When we change them, the application asks you to read and accept the new version before you carry on.",
        "A change applies from the date of the new version. It does not apply to anything that happened before it.",
      ],
    },
    {
      id: "account",
      title: "4. Your account",
      blocks: [
        "Some features need an account. You sign in with your email address and a mailed code or a password, or with Google. You can add a second factor from an authenticator app.",
        "Keep your sign-in details to yourself and tell us if you think someone else is using your account. You are responsible for what is done with your account until you tell us.",
        "Give a real email address that you can read: sign-in codes and notices about your productions are sent there.",
      ],
    },
    {
      id: "eligibility",
      title: "5. Who may use Orvane",
      blocks: [
        "You must be at least 16 years old, or the age of digital consent where you live if that is higher, to have an account.",
        "You may not use the service if the law where you live forbids it, or if we have closed an account of yours for breaking these terms.",
      ],
    },
    {
      id: "application",
      title: "6. The application",
      blocks: [
        "We give you a personal, non-exclusive, non-transferable right to install and use the application on computers you control, for as long as you keep to these terms.",
        "The application works on your computer. Productions, pictures, fonts and renders you make stay in its data folder and in the folders you choose, unless you put a production online.",
        "Parts of the application are open-source software from others, under their own licences. Those licences come first for those parts.",
        "Do not take apart, copy or resell the application except as the law or those licences allow.",
      ],
    },
    {
      id: "service",
      title: "7. The online service",
      blocks: [
        "The service lets you put a production online, share it with people you invite, publish review versions, collect edits and sign-offs in the browser, and verify credits with the people named in them.",
        "We try to keep the service running and your data safe, but we do not promise that it will always be available or free of faults. We may change, add or remove features. When we remove a feature that holds your data, we tell you in advance and give you time to take your data out.",
      ],
    },
    {
      id: "content",
      title: "8. Your content",
      blocks: [
        "Your content is what you put into Orvane: productions, credits, names, roles, logos, pictures, notes, comments and files. You keep every right you have in it.",
        "You confirm that you may use your content and share it with the people you invite, and that doing so does not break anyone's rights or any law.",
        "Credits name real people. Take care that names and roles are correct and that the people named agree to the way they are shown.",
      ],
    },
    {
      id: "licence",
      title: "9. What you allow us to do with your content",
      blocks: [
        "When you put content online, you allow us to store it, copy it, turn it into review videos and pages, and show it to you and to the people you share it with, only as far as needed to run the service for you.",
        "This permission ends when you delete the content or your account, except for copies in backups, which are removed on their own schedule (see the Privacy Policy).",
        "We do not sell your content, and we do not use it to train models or for advertising.",
      ],
    },
    {
      id: "sharing",
      title: "10. Sharing and review",
      blocks: [
        "When you invite someone to a production, they can see it and, as far as their role allows, comment on it, suggest edits or sign it off. You decide whom to invite and can take anyone off a production.",
        "Edits made in the browser wait until the owner of the production accepts them in the application.",
        "A review version you publish is a snapshot. People you shared it with may have seen or downloaded it before you removed it.",
      ],
    },
    {
      id: "acceptable-use",
      title: "11. Acceptable use",
      blocks: [
        "Do not use Orvane to:",
        {
          list: [
            "break the law or anyone's rights, including rights in names, logos, music and pictures;",
            "send unwanted messages, including credit verification requests to people who have nothing to do with the production;",
            "upload malicious software, or try to reach accounts, productions or systems that are not yours;",
            "overload, probe or get around the limits or the security of the service;",
            "harass, threaten or deceive anyone.",
          ],
        },
        "We may remove content or suspend an account that breaks this section. Where we can, we tell you why and give you a chance to answer first.",
      ],
    },
    {
      id: "credits",
      title: "12. Credits and delivery",
      blocks: [
        "Orvane checks credits against common rules and points out what looks wrong. These checks help; they are not legal advice and they do not replace the contracts, guild agreements and delivery requirements of your production.",
        "You are responsible for the final credits and for checking every delivery master before you deliver it.",
      ],
    },
    {
      id: "third-parties",
      title: "13. Services of others",
      blocks: [
        "Signing in with Google is governed by Google's own terms as well. Opening links takes you to other web sites, which have their own terms and policies.",
        "We use providers to host the service and to send email. They act for us under contracts that protect your data, as the Privacy Policy explains.",
      ],
    },
    {
      id: "updates",
      title: "14. Updates",
      blocks: [
        "The application checks for new versions and, when one is ready, offers to restart into it. Each update is signed, and the application installs only an update whose signature it can verify.",
        "Some features of the service may need a recent version of the application.",
      ],
    },
    {
      id: "fees",
      title: "15. Plans and fees",
      blocks: [
        "The application and the service are offered without charge at the date of these terms. If we offer paid plans, the account page shows the price and what it includes before you choose one, and you pay nothing unless you choose one.",
      ],
    },
    {
      id: "ending",
      title: "16. Ending the agreement",
      blocks: [
        "You may stop using Orvane at any time. You can delete a production online, which waits 14 days so that it can be kept, and you can delete your account from the account page.",
        "We may close your account if you seriously or repeatedly break these terms, or if the law requires it. Unless the law or safety forbids it, we tell you first and give you time to take your data out.",
        "Productions on your computer are not touched when an account ends.",
      ],
    },
    {
      id: "disclaimer",
      title: "17. No warranties",
      blocks: [
        'THE APPLICATION AND THE SERVICE ARE PROVIDED "AS IS" AND "AS AVAILABLE". AS FAR AS THE LAW ALLOWS, WE GIVE NO WARRANTIES, WHETHER EXPRESS OR IMPLIED, INCLUDING WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND NON-INFRINGEMENT.',
        "Nothing in these terms takes away rights that the law of your country gives you as a consumer and that cannot be given up by agreement.",
      ],
    },
    {
      id: "liability",
      title: "18. Limits of liability",
      blocks: [
        "AS FAR AS THE LAW ALLOWS, WE ARE NOT LIABLE FOR INDIRECT, INCIDENTAL, SPECIAL OR CONSEQUENTIAL LOSSES, OR FOR LOST PROFITS, REVENUE, DATA OR DELIVERIES, ARISING FROM YOUR USE OF THE APPLICATION OR THE SERVICE.",
        "AS FAR AS THE LAW ALLOWS, OUR TOTAL LIABILITY FOR ANY CLAIM IS LIMITED TO THE AMOUNT YOU PAID US IN THE TWELVE MONTHS BEFORE THE CLAIM, OR FIFTY EUROS IF YOU PAID NOTHING.",
        "These limits do not apply to death or personal injury caused by negligence, to fraud, or to anything else the law does not allow us to limit.",
      ],
    },
    {
      id: "law",
      title: "19. Disputes",
      blocks: [
        "If something goes wrong, tell us first: most problems can be solved that way.",
        "These terms are governed by the law of the country where Orvane is established, and its courts decide disputes. If you are a consumer, you may also bring a claim where you live, and you keep the protection of the law of your country.",
      ],
    },
    {
      id: "contact",
      title: "20. Contact",
      blocks: [
        "Use Report a Problem in the application, or the contact page of the web site. We answer questions about these terms in English.",
        {
          table: {
            head: ["For", "Where"],
            rows: [
              ["Problems with the application", "Report a Problem, in the application's menu"],
              ["Your account", "The account page of the web site"],
              ["These terms", "The contact page of the web site"],
            ],
          },
        },
      ],
    },
  ],
};
